#include "ResultContainer.h"

#include "Pump.h"

XmlNode FindResultContainer(const XmlDocument* Document, QLatin1StringView ResultName)
{
    if (Document == nullptr) {
        return {};
    }
    for (XmlNode node = Document->node().firstChild(); !node.isNull(); node = node.firstChild()) {
        Pump::pumpMessages();
        if (node.nodeName().compare(ResultName, Qt::CaseInsensitive) == 0) {
            return node.firstChild();
        }
    }
    return {};
}

bool IsElementNode(const XmlNode& Node)
{
    // Text, CDATA and comments carry fixed names starting with "#"; processing instructions do
    // not occur inside a result.
    const QString name = Node.nodeName();
    return !name.isEmpty() && !name.startsWith(u'#');
}
