/*
 * Tests Cini and the free ReadSetting and WriteSetting helpers, which work on desktop.ini in the
 * directory that gAppPath names. The fixture points gAppPath at a fresh temporary directory before
 * each test and clears it afterwards. The tests cover trimming of the file name and key, cleaning
 * and cutting of values read, keys in any case, defaults, and failed writes.
 */
#include "Cini.h"
#include "Settings.h"
#include "TestSupport.h"
#include "mMain.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TestSupport::readFile;
using TestSupport::writeFile;

class CiniTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    void SetUp() override { gAppPath = dir.path(); }
    // Clearing the global keeps later tests from using a directory that QTemporaryDir has already
    // deleted.
    void TearDown() override { gAppPath.clear(); }
    QString ini() const { return dir.filePath("desktop.ini"); }
};

TEST_F(CiniTest, PropertiesDropSurroundingSpaces)
{
    Cini c;
    c.setFileName("  /tmp/x.ini ");
    c.setApplicationKey("  Sports  ");
    EXPECT_EQ(c.FileName(), "/tmp/x.ini");
    EXPECT_EQ(c.ApplicationKey(), "Sports");
}

TEST_F(CiniTest, ReadSettingCleansCutsAndFallsBack)
{
    // 150 characters go past the cut; the Accent value carries the two UTF-8 bytes of an accented
    // e.
    writeFile(ini(), QByteArray("[General]\nSpeedNews=\nLong=") + QByteArray(150, 'a') +
                         "\nTabbed=a\tb\nAccent=caf\xc3\xa9 bar\nInner=a  b  c\nLeadCtl=\x01 x\n"
                         "[Personal]\nEmail=ann@example.com\n");
    struct Case
    {
        const char* section;
        const char* key;
        QString def;
        QString expected;
    };
    const Case cases[] = {
        {"General", "SpeedLine", "2", "2"},           // missing key
        {"General", "SpeedNews", "2", "2"},           // empty value reads as the default
        {"General", "Long", "", QString(99, 'a')},    // cut to 99
        {"General", "Tabbed", "", "ab"},              // control characters go
        {"General", "Accent", "", "caf bar"},         // non-ASCII goes
        {"General", "Inner", "", "a  b  c"},          // inner spaces stay
        {"General", "LeadCtl", "", " x"},             // spaces are trimmed before control characters go
        {"Personal", "EMail", "", "ann@example.com"}, // keys in any case
        {"Missing", "Key", QString("x\ty"), "xy"},    // a missing key returns the cleaned default
        {"Missing", "Key", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadSetting(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
    }
    // The overload with a numeric default gives back the default as text.
    EXPECT_EQ(ReadSetting("General", "SpeedLine", 2), "2");
}

TEST_F(CiniTest, WriteSettingWritesTextAndNumbers)
{
    WriteSetting("General", "Sound", 3);
    WriteSetting("Personal", "FirstName", QStringLiteral("Ann"));
    // Writing into a missing file creates it: sections appear in the order first written, each
    // with key=value and no spaces.
    EXPECT_EQ(readFile(ini()), "[General]\nSound=3\n[Personal]\nFirstName=Ann\n");
    EXPECT_EQ(ReadSetting("general", "SOUND", 1), "3");
}

TEST_F(CiniTest, SetValueReportsFailure)
{
    Cini c;
    c.setFileName(dir.filePath("missing/desktop.ini"));
    c.setApplicationKey("General");
    // The file's directory does not exist, so SetValue returns false; the same call succeeds once
    // the path is valid.
    EXPECT_FALSE(c.SetValue("Sound", "1"));
    c.setFileName(ini());
    EXPECT_TRUE(c.SetValue("Sound", "1"));
    EXPECT_EQ(c.GetValue("sound", "0"), "1");
}

} // namespace
