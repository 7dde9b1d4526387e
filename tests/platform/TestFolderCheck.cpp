#include "FolderCheck.h"

#include <gtest/gtest.h>

namespace {

// Any folder Qt holds the path of, with room for a file name below it, is taken: letters of any
// language among them. What is refused is named so that a terminal shows it as it is.
TEST(FolderCheck, TakesEveryFolderQtHoldsAndNamesTheOthersSafely)
{
    const QByteArray longest = '/' + QByteArray(FolderCheck::LongestFolder - 1, 'a');
    const struct
    {
        QByteArray program;
        bool tooLong;
        const char* started;
        QString unusable;
    } cases[] = {
        {"/opt/oddmark/desktop", false, "desktop", ""},
        {"/desktop", false, "/desktop", ""},
        {"/home/zoë/Ticker €/desktop", false, "./desktop", ""},
        {longest + "/desktop", false, "./desktop", ""},
        {longest + "a/desktop", false, "./desktop",
         "the program folder \"" + longest +
             "a\" cannot be used: its path is 3840 bytes long, more than the 3839 "
             "that leave room for the files in it"},
        {"/tmp/odd\xff/desktop", false, "./desktop",
         R"(the program folder "/tmp/odd\xff" cannot be used: its path is not UTF-8)"},
        // Half a letter, a line break and a backslash.
        {"/tmp/z\xc3\n\\/desktop", false, "./desktop",
         R"(the program folder "/tmp/z\xc3\x0a\x5c" cannot be used: its path is not UTF-8)"},
        {"", true, "./a\tb/desktop",
         R"(the program folder cannot be used: its path is longer than the system can name (started as "./a\x09b/desktop"))"},
        // The system did not say where the program lies: Qt looks its own way.
        {"", false, "desktop", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderCheck::unusable(c.program, c.tooLong, c.started), c.unusable)
            << c.program.left(80).toStdString();
    }
}

// The running test program itself lies in a folder that can be used.
TEST(FolderCheck, NamesTheRunningProgram)
{
    bool tooLong = true;
    const QByteArray program = FolderCheck::ownProgram(&tooLong);
    EXPECT_FALSE(tooLong);
    EXPECT_TRUE(program.endsWith("/test_folder_check")) << program.toStdString();
    EXPECT_EQ(FolderCheck::unusable(program, tooLong, "test_folder_check"), QString());
}

} // namespace
