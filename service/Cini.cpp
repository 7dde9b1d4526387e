/*
 * Reads and writes one key of one INI section through ProfileFile. The file name and section are
 * trimmed of spaces when set, and values read back are cleaned to printable ASCII.
 */
#include "Cini.h"

#include "Conversions.h"
#include "ProfileFile.h"

namespace {

constexpr int kBufferSize = 100;

using Conversions::trimSpaces;

// Spaces come off the ends first; then only the printable ASCII characters stay.
QString clean(const QByteArray& buffer)
{
    QString out;
    // Latin-1 decoding turns each byte into one character, so bytes above 126 and control
    // characters are dropped: "a\tb" comes back as "ab".
    for (const QChar c : trimSpaces(QString::fromLatin1(buffer))) {
        if (c.unicode() >= 32 && c.unicode() <= 126) {
            out += c;
        }
    }
    return out;
}

} // namespace

void Cini::setFileName(const QString& strFile)
{
    m_fileName = trimSpaces(strFile);
}

void Cini::setApplicationKey(const QString& strAppKey)
{
    m_applicationKey = trimSpaces(strAppKey);
}

QString Cini::GetValue(const QString& keyName, const QString& strDefault) const
{
    const QByteArray buffer = ProfileFile::getString(m_fileName, m_applicationKey.toUtf8(), keyName.toUtf8(),
                                                     strDefault.toUtf8(), kBufferSize);
    // Only an empty buffer returns strDefault as given, uncleaned.
    if (buffer.isEmpty()) {
        return strDefault;
    }
    return clean(buffer);
}

bool Cini::SetValue(const QString& keyName, const QString& strValue)
{
    return ProfileFile::writeString(m_fileName, m_applicationKey.toUtf8(), keyName.toUtf8(), strValue.toUtf8());
}
