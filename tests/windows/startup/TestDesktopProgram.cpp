// The ticker's program before it starts a ticker: its command line, and a missing display.
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(DesktopProgram, RefusesWhatItDoesNotTakeAndSaysWhenThereIsNoDisplay)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"}) {
        bare.remove(QString::fromLatin1(name));
    }
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        bare.insert(QString::fromLatin1(name), home.path());
    }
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

} // namespace
