// The ticker's program before it starts a ticker: its command line, a missing display, and a
// program folder it cannot build its paths on.
#include "ListeningSocket.h"
#include "OddFolder.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

QProcessEnvironment withoutDisplay(const QString& home)
{
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"}) {
        bare.remove(QString::fromLatin1(name));
    }
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        bare.insert(QString::fromLatin1(name), home);
    }
    return bare;
}

TEST(DesktopProgram, RefusesWhatItDoesNotTakeAndSaysWhenThereIsNoDisplay)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QProcessEnvironment bare = withoutDisplay(home.path());
    const char* const takesOnePath = "desktop: --sound-check takes one plug-in path";
    const struct
    {
        QStringList arguments;
        const char* display;  // DISPLAY, unset when null
        const char* platform; // QT_QPA_PLATFORM, unset when null
        int status;
        const char* says; // the first line on standard error
        bool usage;       // the help follows it; else nothing does
    } cases[] = {
        {{}, nullptr, nullptr, 1, "desktop: no display could be opened (DISPLAY is not set)", false},
        {{}, ":9999", nullptr, 1, "desktop: no display could be opened (DISPLAY=:9999)", false},
        // Qt's own option names the display it would open.
        {{"-display", ":9999"}, nullptr, nullptr, 1, "desktop: no display could be opened (-display :9999)", false},
        {{"--sound-check"}, nullptr, nullptr, 2, takesOnePath, false},
        {{"--sound-check", "a.so", "b.so"}, nullptr, nullptr, 2, takesOnePath, false},
        {{"stray", "--sound-check", "a.so"}, nullptr, nullptr, 2, takesOnePath, false},
        // A platform asked for needs no display; what Qt does not take is refused before any ticker.
        {{"--bogus"}, nullptr, "offscreen", 2, "desktop: unknown option: --bogus", true},
        {{"-platform", "offscreen", "stray"}, nullptr, nullptr, 2, "desktop: unknown option: stray", true},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = bare;
        std::string what = c.arguments.join(' ').toStdString();
        for (const auto& [name, value] : {std::pair{"DISPLAY", c.display}, {"QT_QPA_PLATFORM", c.platform}}) {
            if (value) {
                environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
                what += std::string(" ") + name + "=" + value;
            }
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(DESKTOP_PROGRAM), c.arguments);
        ASSERT_TRUE(process.waitForFinished(60000)) << what;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << what;
        EXPECT_EQ(process.exitCode(), c.status) << what;
        const QByteArray err = process.readAllStandardError();
        const QByteArray first = err.left(err.indexOf('\n') + 1);
        EXPECT_EQ(first.toStdString(), std::string(c.says) + "\n") << what << "\n" << err.toStdString();
        if (c.usage) {
            EXPECT_TRUE(err.contains("Usage: desktop")) << what;
        } else {
            EXPECT_EQ(err, first) << what;
        }
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << what;
    }
}

// A Wayland socket that answers is no display where Qt has no plug-in to use it: Qt would abort.
TEST(DesktopProgram, SaysThereIsNoDisplayWhereQtCannotUseTheWaylandOneThatAnswers)
{
    if (ListeningSocket::qtHasWayland()) {
        GTEST_SKIP() << "this machine's Qt has a Wayland plug-in, and would take the socket";
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = withoutDisplay(home.path());
    environment.remove("QT_PLUGIN_PATH");
    environment.remove("QT_QPA_PLATFORM_PLUGIN_PATH");
    environment.insert("WAYLAND_DISPLAY", "wayland-1");
    const ListeningSocket compositor(QFile::encodeName(home.filePath("wayland-1")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(DESKTOP_PROGRAM), {});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "desktop: no display could be opened (DISPLAY is not set; WAYLAND_DISPLAY=wayland-1, but Qt's wayland "
              "plug-in is not installed)\n");
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

// Where Qt cannot hold the folder's path it names none, and every path would start at "/" (the
// settings, the worker, the sound check): the programs say which folder and end, before anything
// needs a display, leaving the folder and the configuration as they were.
TEST(DesktopProgram, EndsInAFolderWhosePathItCannotHoldAndSaysWhich)
{
    QTemporaryDir home;
    QTemporaryDir base;
    ASSERT_TRUE(home.isValid() && base.isValid());
    const QByteArray level(200, 'a');
    const QByteArray ini = "[DESKTOP]\n1URL=http://127.0.0.1:9\n";
    // Just past the room a file name needs below the folder (3,839 bytes), and past what the
    // system names at all (4,095).
    const int roomless = int((3840 - base.path().size() + level.size()) / (level.size() + 1));
    const QByteArray roomlessPath = OddFolder::path(base.path(), level, roomless);
    ASSERT_GT(roomlessPath.size(), 3839);
    ASSERT_LT(roomlessPath.size() + 1 + 7, 4096) << "the program's own path is still named";
    const int unnamed = 4096 / int(level.size() + 1) + 1;
    const QByteArray odd = base.path().toLocal8Bit() + "/odd\\xff";
    const struct
    {
        const char* program;
        QString as;
        QByteArray name;
        int depth;
        QStringList arguments;
        QByteArray says;
    } cases[] = {
        {DESKTOP_PROGRAM,
         "desktop",
         "odd\xff",
         1,
         {},
         "desktop: the program folder \"" + odd + "\" cannot be used: its path is not UTF-8"},
        {DESKTOP_PROGRAM,
         "desktop",
         level,
         roomless,
         {},
         "desktop: the program folder \"" + roomlessPath + "\" cannot be used: its path is " +
             QByteArray::number(roomlessPath.size()) +
             " bytes long, more than the 3839 that leave room for the files in it"},
        {DESKTOP_PROGRAM,
         "desktop",
         level,
         unnamed,
         {},
         "desktop: the program folder cannot be used: its path is longer than the system can name (started as "
         "\"./desktop\")"},
        // Its own path goes into the class registry.
        {FETCHWELL_PROGRAM,
         "fetchwell",
         "odd\xff",
         1,
         {"--regserver"},
         "fetchwell: the program folder \"" + odd + "\" cannot be used: its path is not UTF-8"},
    };
    for (const auto& c : cases) {
        const std::string what = c.as.toStdString() + " " + std::to_string(c.depth);
        const OddFolder::Run run = OddFolder::run(base.path(), c.name, c.depth, QString::fromLocal8Bit(c.program), c.as,
                                                  ini, c.arguments, withoutDisplay(home.path()));
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_EQ(run.err.toStdString(), c.says.toStdString() + "\n") << what;
        EXPECT_TRUE(run.out.isEmpty()) << what;
        QList<QByteArray> files{c.as.toUtf8(), "desktop.ini"};
        std::sort(files.begin(), files.end());
        EXPECT_EQ(run.left, files) << what;
        EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) << what;
    }
}

} // namespace
