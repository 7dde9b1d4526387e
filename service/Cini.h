#pragma once

#include <QString>

// One key of one section of an INI file.
class Cini
{
public:
    QString FileName() const { return m_fileName; }
    void setFileName(const QString& strFile);
    // The section GetValue and SetValue use.
    QString ApplicationKey() const { return m_applicationKey; }
    void setApplicationKey(const QString& strAppKey);

    // The value of keyName, cleaned to the characters 32 to 126 and at most 99 of them;
    // strDefault unchanged for a missing key or an empty value.
    QString GetValue(const QString& keyName, const QString& strDefault) const;
    // True when the value was written.
    bool SetValue(const QString& keyName, const QString& strValue);

private:
    QString m_fileName;
    QString m_applicationKey;
};
