#include "ResultContainer.h"

#include "Pump.h"

namespace {

bool plainAscii(QByteArrayView utf8)
{
    for (const char c : utf8) {
        if (quint8(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

XmlNode FindResultContainer(const XmlDocument* Document, QLatin1StringView ResultName)
{
    if (Document == nullptr) {
        return {};
    }
    for (XmlNode node = Document->node().firstChild(); !node.isNull(); node = node.firstChild()) {
        Pump::pumpMessages();
        if (SameServedName(node.nameUtf8(), ResultName)) {
            return node.firstChild();
        }
    }
    return {};
}

bool IsElementNode(const XmlNode& Node)
{
    // Text, CDATA and comments carry fixed names starting with "#"; processing instructions do
    // not occur inside a result. A name that is not empty in UTF-8 is not empty decoded either.
    const QByteArrayView name = Node.nameUtf8();
    return !name.isEmpty() && name.front() != '#';
}

void ServedText::assign(const char* utf8)
{
    // One pass for the length and whether it is all ASCII.
    const char* end = utf8;
    unsigned char bits = 0;
    while (*end != 0) {
        bits |= quint8(*end);
        ++end;
    }
    m_utf8 = QByteArrayView(utf8, end - utf8);
    m_widened = false;
    m_ascii = bits < 0x80;
    if (!m_ascii) {
        m_decoded = QString::fromUtf8(utf8);
    }
}

QStringView ServedText::view() const
{
    if (!m_ascii) {
        return m_decoded;
    }
    if (!m_widened) {
        m_buffer.resize(m_utf8.size());
        char16_t* out = m_buffer.data();
        for (const char c : m_utf8) {
            *out++ = char16_t(quint8(c));
        }
        m_widened = true;
    }
    return QStringView(m_buffer.data(), m_buffer.size());
}

namespace {

// ASCII bytes against Latin-1: no character outside ASCII folds to an ASCII one within Latin-1,
// so ASCII folding decides.
bool sameAscii(QByteArrayView name, QLatin1StringView expected)
{
    if (name.size() != expected.size()) {
        return false;
    }
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const char e = expected[i].toLatin1();
        // Against a letter, setting the 0x20 bit folds case and only the other case of it matches.
        const bool letter = (e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z');
        if (c != e && (!letter || (c | 0x20) != (e | 0x20))) {
            return false;
        }
    }
    return true;
}

} // namespace

bool SameServedName(const ServedText& Name, QLatin1StringView Expected)
{
    if (!Name.isAscii()) {
        return Name.view().compare(Expected, Qt::CaseInsensitive) == 0;
    }
    return sameAscii(Name.utf8(), Expected);
}

bool SameServedName(QByteArrayView Utf8Name, QLatin1StringView Expected)
{
    if (!plainAscii(Utf8Name)) {
        return QString::fromUtf8(Utf8Name).compare(Expected, Qt::CaseInsensitive) == 0;
    }
    return sameAscii(Utf8Name, Expected);
}
