// The ticker and the updater with a FIFO in the place of desktop.ini or of the registry file: each
// reads it as a missing file at once, goes on to say "Server cannot be contacted" in its box, and
// ends once the box is answered, leaving the FIFO as it was.
#include "ClosedPort.h"
#include "FetchwellIdentity.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

namespace {

bool isFifo(const QString& path)
{
    struct stat st
    {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Answers the program's message box, once it has one on the display, as a user does: Return.
// False while it has none.
bool answerBox(qint64 pid)
{
    QProcess search;
    search.start("xdotool", {"search", "--all", "--pid", QString::number(pid), "--name", "^Oddmark$"});
    if (!search.waitForFinished(30000)) {
        return false;
    }
    const QString box = QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
    if (box.isEmpty()) {
        return false;
    }
    // Focused first, then the key through the server: a key sent to the window itself may find
    // it gone before its release, and the server would hold Return down for every later window.
    for (const QStringList& arguments : {QStringList{"windowfocus", "--sync", box}, QStringList{"key", "Return"}}) {
        QProcess tool;
        tool.setStandardErrorFile(QProcess::nullDevice());
        tool.start("xdotool", arguments);
        tool.waitForFinished(30000);
    }
    return true;
}

TEST(SettingsNotFiles, AFifoInTheirPlaceReadsAsNoFileAndIsLeftAsItWas)
{
    ClosedPort closed;
    const QByteArray unanswered = "[DESKTOP]\n1URL=http://127.0.0.1:" + QByteArray::number(closed.port()) + "\n";
    const struct
    {
        const char* program;
        const char* fifo; // "desktop.ini" or "registry"
    } cases[] = {
        {"desktop", "desktop.ini"},
        {"desktop", "registry"},
        {"upkeeper", "desktop.ini"},
        {"upkeeper", "registry"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.program) + " with a FIFO as " + c.fifo;
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString folder = home.filePath("program");
        const QString config = home.filePath("config/oddmark");
        ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(config));
        for (const auto& [built, name] :
             {std::pair{DESKTOP_PROGRAM, "desktop"}, std::pair{FETCHWELL_PROGRAM, "fetchwell"},
              std::pair{UPKEEPER_PROGRAM, "upkeeper"}}) {
            ASSERT_TRUE(QFile::copy(built, folder + "/" + name));
            QFile::setPermissions(folder + "/" + name, QFile::permissions(built));
        }
        const QString fifo = QString::fromLatin1(c.fifo) == "registry" ? config + "/registry" : folder + "/desktop.ini";
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (fifo != folder + "/desktop.ini") {
            QFile ini(folder + "/desktop.ini");
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly) && ini.write(unanswered) == unanswered.size());
        }
        const QStringList before = entries(folder);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM"); // the display of the test, where the box can be answered
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(folder + "/" + c.program, {});
        ASSERT_TRUE(program.waitForStarted(30000)) << what;
        bool answered = false;
        const bool ended = QTest::qWaitFor(
            [&] {
                if (program.state() == QProcess::NotRunning) {
                    return true;
                }
                answered = answerBox(program.processId()) || answered;
                return false;
            },
            120000);
        EXPECT_TRUE(ended) << what << ": it still waits, and has shown no box";
        if (!ended) {
            program.kill();
            program.waitForFinished(30000);
        }
        EXPECT_TRUE(answered) << what << "\n" << program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << what;
        EXPECT_EQ(program.exitCode(), 1) << what << "\n" << program.readAllStandardError().toStdString();
        EXPECT_TRUE(isFifo(fifo)) << what;
        EXPECT_EQ(entries(folder), before) << what;

        // The ticker started the worker on this test's bus; it would linger there.
        const auto bus = QDBusConnection::sessionBus();
        if (const auto pid = bus.interface()->servicePid(Fetchwell::kBusName); pid.isValid() && pid.value() > 0) {
            ::kill(pid_t(pid.value()), SIGTERM);
        }
    }
}

} // namespace
