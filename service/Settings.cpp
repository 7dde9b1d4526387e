/*
 * Every read or write opens desktop.ini afresh through a new Cini, with the section as its
 * application key, so nothing is cached between calls.
 */
#include "Settings.h"

#include "Cini.h"
#include "mMain.h"

// gAppPath must already be set, or the path falls back to "/desktop.ini".
QString settingsFileName()
{
    return gAppPath + QStringLiteral("/desktop.ini");
}

QString ReadSetting(const QString& Section, const QString& Key, const QString& Default)
{
    Cini ini;
    ini.setFileName(settingsFileName());
    ini.setApplicationKey(Section);
    return ini.GetValue(Key, Default);
}

QString ReadSetting(const QString& Section, const QString& Key, int Default)
{
    return ReadSetting(Section, Key, QString::number(Default));
}

void WriteSetting(const QString& Section, const QString& Key, const QString& Value)
{
    Cini ini;
    ini.setFileName(settingsFileName());
    ini.setApplicationKey(Section);
    ini.SetValue(Key, Value);
}

void WriteSetting(const QString& Section, const QString& Key, int Value)
{
    WriteSetting(Section, Key, QString::number(Value));
}
