/*
 * Reads the server-parameter page as XML, finds its top-level Parameters element and copies the
 * text of each Parameter child into the global whose name matches the child's Id attribute. Window
 * messages are pumped at each node visited, so the calling thread keeps handling events while a
 * page is read.
 */
#include "ServerParameters.h"

#include "Conversions.h"
#include "Pump.h"
#include "XmlDocument.h"
#include "mMain.h"

namespace {

using Conversions::sameName;

void storeParameter(const QString& id, const QString& value)
{
    // Ids with no entry here are ignored; when two Parameter elements carry the same id, the later
    // one's text wins.
    const std::pair<const char*, QString*> targets[] = {
        {"DK_WS", &DK_WS},
        {"DK_PATH", &DK_PATH},
        {"DK_RESOURCES", &DK_RESOURCES},
        {"DK_WB", &DK_WB},
    };
    for (const auto& [name, target] : targets) {
        if (sameName(id, name)) {
            *target = value;
            return;
        }
    }
}

} // namespace

void LoadServerParameters(const QString& Url, const InternetSettings& Settings)
{
    ReadServerParameters(HttpGetText(Url, Settings));
}

void ReadServerParameters(const QString& Page)
{
    XmlDocument document;
    if (!document.loadXML(Page)) {
        return;
    }
    // The first top-level node is the declaration; the search starts after it.
    XmlNode parameters = document.firstChild();
    // The do-loop moves to the next sibling before testing, so the first top-level node is never
    // taken as Parameters.
    do {
        parameters = parameters.nextSibling();
        Pump::pumpMessages();
    } while (parameters && !sameName(parameters.nodeName(), "Parameters"));
    if (!parameters) {
        return;
    }
    for (const XmlNode& child : parameters.childNodes()) {
        Pump::pumpMessages();
        if (!sameName(child.nodeName(), "Parameter")) {
            continue;
        }
        // A Parameter carrying more than one Id attribute stores its text under each of them.
        for (const XmlNode& attribute : child.attributes()) {
            Pump::pumpMessages();
            if (sameName(attribute.nodeName(), "Id")) {
                storeParameter(attribute.nodeValue(), child.text());
            }
        }
    }
}
