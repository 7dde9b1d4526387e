/*
 * Starts each built program with --help in a stripped environment: no display, Wayland, D-Bus or
 * platform variable, and HOME and XDG_CONFIG_HOME pointed at an empty temporary folder. Each
 * program must exit normally with code 0 and print every listed fragment on its standard output.
 * The parameter table names the program paths, supplied by build definitions, and the text that
 * each one's help must contain.
 */
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct HelpCase
{
    const char* program;
    QStringList mustShow;
};

// Names each case by its program path in gtest's output.
void PrintTo(const HelpCase& c, std::ostream* out)
{
    *out << c.program;
}

class ProgramHelp : public testing::TestWithParam<HelpCase>
{};

// A newcomer asks for the help first, often where there is neither a display nor a session bus.
TEST_P(ProgramHelp, ShowsWithoutADisplayOrABus)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("HOME"), home.path());
    // Pointing both variables at the temporary folder keeps the program from reading or writing
    // the user's own configuration.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromLatin1(GetParam().program), {QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // On failure the program's standard error is printed next to the exit code.
    EXPECT_EQ(process.exitCode(), 0) << qPrintable(process.readAllStandardError());
    for (const QString& text : GetParam().mustShow) {
        EXPECT_TRUE(out.contains(text)) << qPrintable(text) << " is not in:\n" << qPrintable(out);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramHelp,
    testing::Values(HelpCase{DESKTOP_PROGRAM, {"Usage: desktop", "desktop.ini", "~/.config/oddmark/registry"}},
                    HelpCase{FETCHWELL_PROGRAM, {"Usage: fetchwell", "--regserver", "--unregserver"}},
                    // Every option, and the defaults a newcomer needs to reach the server.
                    HelpCase{DEMO_PROGRAM,
                             {"--address", "127.0.0.1", "--port", "8080", "--resources", "--version-folder", "--log",
                              "--delay", "--fault", "--drop", "--seed"}}));

} // namespace
