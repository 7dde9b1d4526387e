/*
 * Checks ProfileFile, which reads and writes single keys of an INI-style file by section and key,
 * matching names without regard to case. Each test uses desktop.ini in a fresh temporary folder,
 * and get reads with a buffer of 100. The cases cover comments, quotes, sections with the same
 * name, cutting to the buffer, and replacing a key in place while keeping line ends. They also
 * cover refused names, line breaks that must not add keys, and paths that are not regular files,
 * which must be left untouched.
 */
#include "ProfileFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestSupport::readFile;
using TestSupport::writeFile;

class ProfileFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file = dir.filePath("desktop.ini");

    QByteArray get(const QByteArray& section, const QByteArray& key, const QByteArray& def = "")
    {
        // The value read back is one byte shorter than the buffer at most, so at most 99 bytes
        // come back here.
        return ProfileFile::getString(file, section, key, def, 100);
    }
};

TEST_F(ProfileFileTest, ReadsKeysOfTheRightSectionInAnyCase)
{
    // The file has a comment before any section, a key with blanks around "=", one with a leading
    // blank and a quoted value, and two sections whose names differ only in case.
    writeFile(file, "; comment=1\n[DESKTOP]\n1URL = http://a\n 2URL=\"http://b\"\n\n[General]\nSpeedLine=4\n"
                    "[general]\nSpeedLine=5\n");
    struct Case
    {
        QByteArray section, key, def, expected;
    };
    const Case cases[] = {
        {"DESKTOP", "1URL", "", "http://a"},
        {"desktop", "1url", "", "http://a"},
        {"DESKTOP", "2URL", "", "http://b"},    // enclosing quotes go
        {"DESKTOP", "3URL", "", ""},            // missing key
        {"DESKTOP", "SpeedLine", "2", "2"},     // key of another section
        {"General", "SpeedLine", "2", "4"},     // the first of two like-named sections
        {"Missing", "Key", "  dflt  ", "dflt"}, // the default, blanks trimmed
        {"", "; comment", "", ""},              // comments are not keys
    };
    for (const Case& c : cases) {
        EXPECT_EQ(get(c.section, c.key, c.def), c.expected) << c.section.constData() << "/" << c.key.constData();
    }
}

TEST_F(ProfileFileTest, MissingFileGivesTheDefault)
{
    EXPECT_EQ(get("General", "Sound", "1"), "1");
}

TEST_F(ProfileFileTest, ResultIsCutToTheBuffer)
{
    writeFile(file, "[s]\nk=" + QByteArray(150, 'x') + "\n");
    // 150 bytes come back as 99 with a buffer of 100 and as 4 with a buffer of 5, one byte short
    // of the buffer each time.
    EXPECT_EQ(get("s", "k").size(), 99);
    EXPECT_EQ(ProfileFile::getString(file, "s", "k", "", 5), "xxxx");
}

TEST_F(ProfileFileTest, WriteReplacesInPlaceAndKeepsEveryOtherLine)
{
    writeFile(file, "; settings\r\n[General]\r\nSound=1\r\n; keep me\r\nSpeedLine=2\r\n\r\n[Sports]\r\nNFL=1\r\n");
    // The line is matched without regard to case and is rewritten in the spelling used by this
    // call, so the file ends up holding SPEEDLINE=5.
    ASSERT_TRUE(ProfileFile::writeString(file, "general", "SPEEDLINE", "5"));
    // A new key goes after the section's last key and before the blank line, and keeps the file's
    // CRLF line ends. A section that does not exist is added at the end of the file.
    ASSERT_TRUE(ProfileFile::writeString(file, "General", "Voice", "0"));
    ASSERT_TRUE(ProfileFile::writeString(file, "Alerts", "PlayMessage", "1"));
    EXPECT_EQ(readFile(file), "; settings\r\n[General]\r\nSound=1\r\n; keep me\r\nSPEEDLINE=5\r\nVoice=0\r\n\r\n"
                              "[Sports]\r\nNFL=1\r\n[Alerts]\r\nPlayMessage=1\r\n");
}

TEST_F(ProfileFileTest, WriteCreatesTheFile)
{
    ASSERT_TRUE(ProfileFile::writeString(file, "Personal", "ID", "0A-0B"));
    EXPECT_EQ(readFile(file), "[Personal]\nID=0A-0B\n");
    EXPECT_EQ(get("personal", "id"), "0A-0B");
}

TEST_F(ProfileFileTest, LineBreaksCannotCreateKeysOrSections)
{
    ASSERT_TRUE(ProfileFile::writeString(file, "Personal", "FirstName", "Ann\r\n[DESKTOP]\n1URL=http://evil"));
    EXPECT_EQ(get("DESKTOP", "1URL"), "");
    // The line breaks are dropped from the value, so it stays on one line and no DESKTOP section
    // appears.
    EXPECT_EQ(get("Personal", "FirstName"), "Ann[DESKTOP]1URL=http://evil");
}

TEST_F(ProfileFileTest, ValuesThatAReaderWouldTrimOrUnquoteReadBackAsWritten)
{
    // A plain reader would lose the blanks or quotes in each of these, so they must be stored in a
    // form the reader gives back exactly. The empty value must read back as empty, not as the
    // default.
    const QByteArray values[] = {" padded ", "\ttab", "\"quoted\"", "'single'", "\"", "\"half", "a \"b\" c", ""};
    for (const QByteArray& value : values) {
        ASSERT_TRUE(ProfileFile::writeString(file, "Personal", "FirstName", value));
        EXPECT_EQ(get("Personal", "FirstName", "default"), value) << value.toStdString();
    }
    // Plain values are written as they stand.
    ASSERT_TRUE(ProfileFile::writeString(file, "Personal", "FirstName", "Ann Lee"));
    EXPECT_EQ(readFile(file), "[Personal]\nFirstName=Ann Lee\n");
}

TEST_F(ProfileFileTest, NamesNoLineCanHoldAreRefusedAndNothingIsWritten)
{
    writeFile(file, "[a]\nk=1\n");
    // A "]" in a section, or a key with "=", brackets, a leading ";" or "#", or only blanks, could
    // not be read back under that name.
    const std::pair<QByteArray, QByteArray> names[] = {
        {"a]b", "k"}, {"a", "k=x"}, {"a", "[x]"}, {"a", ";k"}, {"a", "#k"}, {"a", "  "},
    };
    for (const auto& [section, key] : names)
        EXPECT_FALSE(ProfileFile::writeString(file, section, key, "v")) << section.toStdString() << key.toStdString();
    EXPECT_EQ(readFile(file), "[a]\nk=1\n");
    // Names are read as they are written: without surrounding blanks.
    ASSERT_TRUE(ProfileFile::writeString(file, " b ", " key ", "v"));
    // Blanks around names are dropped both when writing and when reading, so " b" and "key " still
    // find the value written under " b " and " key ".
    EXPECT_EQ(get(" b", "key "), "v");
}

TEST_F(ProfileFileTest, ASecondWriteOfTheSameValueChangesNothing)
{
    // Stray carriage returns at a line's end, in a file with "\n" line ends.
    writeFile(file, "[a]\nk=1\nx]\r\r");
    // The second write must find the section b that the first one added, in spite of the odd line
    // and carriage returns before it.
    ASSERT_TRUE(ProfileFile::writeString(file, "b", "k", "2"));
    const QByteArray once = readFile(file);
    ASSERT_TRUE(ProfileFile::writeString(file, "b", "k", "2"));
    EXPECT_EQ(readFile(file), once);
    EXPECT_EQ(get("a", "k"), "1");
}

TEST_F(ProfileFileTest, WriteIntoAnUnwritableFolderFails)
{
    EXPECT_FALSE(ProfileFile::writeString(dir.filePath("no/such/folder/desktop.ini"), "s", "k", "v"));
    EXPECT_FALSE(ProfileFile::writeString(file, "s", "", "v"));
}

// A FIFO, a device or a folder in the file's place reads as a missing file at once, and is left as
// it is: nothing waits for a writer, reads without end, or writes into it or over it.
TEST_F(ProfileFileTest, WhatIsNotAFileReadsAsMissingAndIsNeverWritten)
{
    const struct
    {
        const char* what;
        const char* linkTo; // the file is a link to this, when set
        bool fifo;          // else a folder, where no link is set
    } cases[] = {
        {"a FIFO", nullptr, true},
        {"a link to a FIFO", "fifo", true},
        {"a link to a device", "/dev/zero", false},
        {"a folder", nullptr, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString folder = dir.filePath(QString::number(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QByteArray path = QFile::encodeName(folder + "/desktop.ini");
        // For a link to a FIFO, the FIFO is made next to the link under the name "fifo", so that
        // folder holds two entries. In every other case the thing itself stands at the file's
        // path.
        const QByteArray made = c.linkTo && c.fifo ? QFile::encodeName(folder) + '/' + c.linkTo : path;
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(made.constData(), 0600), 0) << c.what;
        } else if (!c.linkTo) {
            ASSERT_EQ(::mkdir(made.constData(), 0700), 0) << c.what;
        }
        if (c.linkTo) {
            ASSERT_EQ(::symlink(c.linkTo, path.constData()), 0) << c.what;
        }
        struct stat before
        {};
        ASSERT_EQ(::stat(path.constData(), &before), 0);

        const QString name = QFile::decodeName(path);
        EXPECT_EQ(ProfileFile::getString(name, "DESKTOP", "1URL", "none", 100), "none") << c.what;
        EXPECT_FALSE(ProfileFile::writeString(name, "DESKTOP", "1URL", "http://a")) << c.what;
        struct stat after
        {};
        ASSERT_EQ(::stat(path.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
        // Only what the case made may be in the folder, so no temporary or backup file may be left
        // beside it.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
                  c.linkTo && c.fifo ? 2 : 1)
            << c.what << ": nothing was written beside it";
    }
}

} // namespace
