#pragma once

#include <QString>

// One access to desktop.ini in the program folder. A number default or value is passed as
// its text form ("1" for 1).
QString ReadSetting(const QString& Section, const QString& Key, const QString& Default);
QString ReadSetting(const QString& Section, const QString& Key, int Default);
void WriteSetting(const QString& Section, const QString& Key, const QString& Value);
void WriteSetting(const QString& Section, const QString& Key, int Value);

// gAppPath + "/desktop.ini".
QString settingsFileName();
