/*
 * Checks small helper routines against fixed tables and a temporary directory: colour blending,
 * file and folder checks, which shell targets reach the URL opener, and volume-serial formatting
 * and lookup. The folder and serial tests work on a fresh QTemporaryDir. The serial test points
 * the global gAppPath at that directory and clears it at the end, so later tests start without it.
 */
#include "Routines.h"
#include "Shell.h"
#include "ShellOpen.h"
#include "TestSupport.h"
#include "mMain.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Packs channels with red in the low byte, green in the next and blue in the third, so rgb(200, 0,
// 0) is 200 and rgb(0, 0, 200) is 200 << 16.
int32_t rgb(int r, int g, int b)
{
    return r | g << 8 | b << 16;
}

TEST(BlendColor, BlendsEachChannelWithHalvesToEven)
{
    struct Case
    {
        int32_t from, to;
        int16_t percent;
        int32_t expected;
    };
    // Each channel moves from "from" toward "to" by percent: at 25 from (200, 0, 0) to (0, 0,
    // 200), red is 200 - 200 * 0.25 = 150 and blue is 0 + 200 * 0.25 = 50.
    const Case cases[] = {
        {rgb(0, 0, 0), rgb(255, 255, 255), 50, rgb(127, 127, 127)}, // 127.4999... in double
        {rgb(0, 0, 0), rgb(255, 255, 255), 100, rgb(255, 255, 255)},
        {rgb(0, 0, 0), rgb(255, 255, 255), 0, rgb(0, 0, 0)},
        {rgb(10, 10, 10), rgb(20, 20, 20), 5, rgb(10, 10, 10)},         // 10.5 goes to 10
        {rgb(11, 11, 11), rgb(21, 21, 21), 5, rgb(12, 12, 12)},         // 11.5 goes to 12
        {rgb(200, 100, 50), rgb(100, 200, 50), 105, rgb(100, 200, 50)}, // clamped to 100
        {rgb(200, 100, 50), rgb(100, 200, 50), -5, rgb(200, 100, 50)},  // clamped to 0
        {rgb(200, 0, 0), rgb(0, 0, 200), 25, rgb(150, 0, 50)},
        // A system colour has eight digits: its top byte counts as blue.
        {static_cast<int32_t>(0x8000000F), rgb(0, 0, 0), 50, rgb(8, 0, 64)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BlendColor(c.from, c.to, c.percent), c.expected)
            << std::hex << c.from << " -> " << c.to << " at " << std::dec << c.percent;
    }
}

TEST(FileRoutines, FileAndFolderTests)
{
    QTemporaryDir dir;
    TestSupport::writeFile(dir.filePath("full"), "x");
    TestSupport::writeFile(dir.filePath("empty"), "");
    TestSupport::writeFile(dir.filePath(".hidden"), "x");
    QDir(dir.path()).mkdir("sub");

    // Only "full" counts as a file: an empty file, a dot-named file, a folder and an absent path
    // all read as false.
    EXPECT_TRUE(FileExists(dir.filePath("full")));
    EXPECT_FALSE(FileExists(dir.filePath("empty")));
    EXPECT_FALSE(FileExists(dir.filePath(".hidden")));
    EXPECT_FALSE(FileExists(dir.filePath("sub")));
    EXPECT_FALSE(FileExists(dir.filePath("missing")));

    EXPECT_TRUE(FolderExists(dir.filePath("sub")));
    EXPECT_TRUE(FolderExists(dir.filePath("sub/")));
    EXPECT_TRUE(FolderExists(dir.filePath("full"))); // a file of that name counts
    EXPECT_FALSE(FolderExists(dir.filePath("new")));
    EXPECT_FALSE(QDir(dir.filePath("new")).exists());
    // With the second argument true, the missing folder is created and then reported present,
    // which the QDir check below confirms.
    EXPECT_TRUE(FolderExists(dir.filePath("new"), true));
    EXPECT_TRUE(QDir(dir.filePath("new")).exists());
    EXPECT_FALSE(FolderExists(dir.filePath("a/b"), true)); // one level only
}

TEST(ShellOpen, OpensOnlyWebAddresses)
{
    QList<QUrl> opened;
    // The opener is replaced by a lambda that records each URL, so no real opener runs. It is
    // reset to empty before the assertions, so a failed assertion cannot leave it installed.
    Shell::setUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    const char* targets[] = {"http://example.com/game?id=1",
                             "HTTPS://example.com/",
                             "file:///etc/passwd",
                             "/usr/bin/xterm",
                             "javascript:alert(1)",
                             "",
                             "http://",
                             "mailto:a@b.c"};
    for (const char* t : targets) {
        ShellOpen(t, 10);
    }
    Shell::setUrlOpener({});
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl("http://example.com/game?id=1"));
    EXPECT_EQ(opened[1].host(), "example.com");
}

TEST(FormatVolumeSerial, GivesTheFirstAndLastFourDigits)
{
    struct Case
    {
        quint32 serial;
        const char* expected;
    };
    // The serial is written as hex without leading zeros, and the first and last four digits are
    // taken, so they overlap when it has fewer than eight. For example, 0xABCDEF is ABCDEF, hence
    // ABCD and CDEF.
    const Case cases[] = {
        {0x1A2B3C4D, "1A2B-3C4D"}, {0xABCDEF, "ABCD-CDEF"}, {0, "0-0"}, {0x0000BEEF, "BEEF-BEEF"}, {0xF, "F-F"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatVolumeSerial(c.serial), c.expected) << c.serial;
    }
}

TEST(GetVolumeSerial, GivesTwoHexGroups)
{
    QTemporaryDir dir;
    // The same call twice must agree, and a path that does not exist gives "0-0".
    gAppPath = dir.path();
    const QString serial = GetVolumeSerial();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{1,4}-[0-9A-F]{1,4}$").match(serial).hasMatch()) << serial.toStdString();
    EXPECT_EQ(serial, GetVolumeSerial());
    gAppPath = dir.filePath("does/not/exist");
    EXPECT_EQ(GetVolumeSerial(), "0-0");
    // Cleared so later tests do not see the temporary directory, which is removed when dir goes
    // out of scope.
    gAppPath.clear();
}

} // namespace
