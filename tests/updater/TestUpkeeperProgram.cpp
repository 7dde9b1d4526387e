// The updater program itself: its command line, and runs stopped with SIGKILL at chosen moments
// (the tests' own copy holds it before a chosen rename) and run again.
#include "ListeningSocket.h"
#include "OddFolder.h"
#include "TestHttpServer.h"
#include "TestPackage.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The ticker stand-in the package installs: it notes that it ran, in its folder.
const QByteArray kOldTicker = "#!/bin/sh\necho old >ran\n";
// Content the served package puts in "desktop". The heal test expects "ran" to hold "new\n", which
// shows that the ticker started after a rerun is the package's copy and not the old one.
const QByteArray kNewTicker = "#!/bin/sh\necho new >ran\n";

class UpkeeperProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QDir().mkpath(folder());
        ASSERT_NO_FATAL_FAILURE(install(UPKEEPER, "upkeeper"));
        ASSERT_NO_FATAL_FAILURE(install(REGENTRY, "regentry"));
        // 1URL is set to the test server's base URL, so every request a run makes lands on this
        // fixture's server and can be checked in its request log.
        TestSupport::writeFile(file("desktop.ini"), "[DESKTOP]\n1URL=" + server.url().toUtf8() + "\n");
        // DK_PATH and DK_RESOURCES point at /svc and /res on the same server. The heal test serves
        // its package under /res.
        const std::string page =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Parameters><Parameter Id=\"DK_PATH\">" +
            server.url("/svc").toStdString() + "</Parameter><Parameter Id=\"DK_RESOURCES\">" +
            server.url("/res").toStdString() + "</Parameter></Parameters>";
        // The lambda captures the page by value because it runs after SetUp has returned.
        server.onGet("/desktop.asp",
                     [page](const httplib::Request&, httplib::Response& res) { res.set_content(page, "text/xml"); });
    }

    // A built program copied into the program folder under the given name.
    void install(const QString& program, const QString& name)
    {
        const QString copy = file(name);
        // QFile::copy does not overwrite an existing file. The heal test installs UPKEEPER_HELD
        // over the upkeeper copied here, so the old copy is removed first.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(program, copy)) << program.toStdString();
        // The copy is given the built program's permissions so that it stays executable.
        QFile::setPermissions(copy, QFile::permissions(program));
    }

    QString folder() const { return home.filePath("program"); }
    QString file(const QString& name) const { return QDir(folder()).filePath(name); }

    // Every file below the program folder, by relative path.
    QStringList allFiles() const
    {
        QStringList names;
        // Hidden files are included so that dot-named leftovers are listed too. The list is sorted
        // so two listings compare equal whatever order the iterator gives.
        QDirIterator it(folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            names << QDir(folder()).relativeFilePath(it.next());
        }
        names.sort();
        return names;
    }

    // Registrations go under the temporary home's config folder, and the offscreen platform lets a
    // run start without a real display.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // A run stopped with SIGKILL reports no leaks; one run to its end has none to report here.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        return env;
    }

    QTemporaryDir home;
    TestHttpServer server;
};

// The exit code and both output streams of one finished run.
struct ProgramRun
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// A run that times out or crashes is recorded as a failed expectation, but whatever was read is
// still returned, so the caller's own checks still run.
ProgramRun runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    ProgramRun run;
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << program.toStdString();
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Every display variable is stripped. A run with no arguments must therefore fail to open a
// display (status 1), while help gives 0 and bad arguments give 2.
TEST_F(UpkeeperProgram, WithoutADisplayItAnswersItsCommandLineOrSaysThereIsNone)
{
    QProcessEnvironment bare = environment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"}) {
        bare.remove(name);
    }
    // The runtime folder is the empty temporary home, so no socket in the real runtime folder can
    // be found.
    bare.insert("XDG_RUNTIME_DIR", home.path());
    const QStringList before = allFiles();
    const struct
    {
        QString program;
        QStringList arguments;
        const char* display; // DISPLAY, unset when null
        int status;
        const char* says; // on standard output with status 0, else on standard error
        bool alone;       // all that is said
    } cases[] = {
        {file("upkeeper"), {"--help"}, nullptr, 0, "Usage: upkeeper", false},
        {file("upkeeper"), {"-h"}, nullptr, 0, "Usage: upkeeper", false},
        {file("upkeeper"), {"--bogus"}, nullptr, 2, "Usage: upkeeper", false},
        {file("upkeeper"), {"--help", "extra"}, nullptr, 2, "Usage: upkeeper", false},
        {file("upkeeper"), {}, nullptr, 1, "upkeeper: no display could be opened (DISPLAY is not set)\n", true},
        {file("upkeeper"), {}, ":9999", 1, "upkeeper: no display could be opened (DISPLAY=:9999)\n", true},
        {REGSVR, {"--help"}, nullptr, 0, "usage: regsvr", false},
        {REGSVR, {"--bogus"}, nullptr, 2, "usage: regsvr", false},
    };
    for (const auto& c : cases) {
        QProcessEnvironment env = bare;
        if (c.display) {
            env.insert("DISPLAY", c.display);
        }
        const ProgramRun run = runProgram(c.program, c.arguments, env);
        const std::string what = c.arguments.join(' ').toStdString() + " DISPLAY=" + (c.display ? c.display : "");
        // Status 0 answers go to standard output and failures go to standard error. The stream
        // that is not chosen must stay empty.
        const QByteArray& said = c.status == 0 ? run.out : run.err;
        EXPECT_EQ(run.status, c.status) << what << run.err.toStdString();
        // Cases marked alone compare the exact bytes, trailing newline included. The others need
        // only contain the usage line.
        EXPECT_TRUE(c.alone ? said == c.says : said.contains(c.says)) << what << said.toStdString();
        EXPECT_TRUE((c.status == 0 ? run.err : run.out).isEmpty()) << what;
    }
    EXPECT_TRUE(server.requests().empty()) << "no server was asked";
    EXPECT_EQ(allFiles(), before) << "nothing in the folder was touched";
}

// A Wayland socket that answers is no display where Qt has no plug-in to use it: Qt would abort.
TEST_F(UpkeeperProgram, SaysThereIsNoDisplayWhereQtCannotUseTheWaylandOneThatAnswers)
{
    if (ListeningSocket::qtHasWayland()) {
        GTEST_SKIP() << "this machine's Qt has a Wayland plug-in, and would take the socket";
    }
    QProcessEnvironment env = environment();
    // The plug-in path variables are removed too, so no folder named in the environment can supply
    // a Wayland plug-in.
    for (const char* name : {"DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM", "QT_PLUGIN_PATH",
                             "QT_QPA_PLATFORM_PLUGIN_PATH"}) {
        env.remove(name);
    }
    env.insert("XDG_RUNTIME_DIR", home.path());
    // Together with XDG_RUNTIME_DIR, this makes home/wayland-1 the socket a Wayland client would
    // try.
    env.insert("WAYLAND_DISPLAY", "wayland-1");
    // The socket lives as long as this object, so it stays open for the whole run.
    const ListeningSocket compositor(QFile::encodeName(home.filePath("wayland-1")));
    const QStringList before = allFiles();
    const ProgramRun run = runProgram(file("upkeeper"), {}, env);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.toStdString(),
              "upkeeper: no display could be opened (DISPLAY is not set; WAYLAND_DISPLAY=wayland-1, "
              "but Qt's wayland plug-in is not installed)\n");
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(server.requests().empty()) << "no server was asked";
    // The run leaves the program folder exactly as it found it.
    EXPECT_EQ(allFiles(), before);
}

// Where Qt cannot hold the folder's path it names none, and the updater would read "/desktop.ini"
// and unpack into "/": it says which folder and ends, asking no server and writing nothing.
TEST_F(UpkeeperProgram, EndsInAFolderWhosePathItCannotHoldAndSaysWhich)
{
    QProcessEnvironment bare = environment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"}) {
        bare.remove(name);
    }
    const QString base = home.filePath("odd");
    ASSERT_TRUE(QDir().mkpath(base));
    const QByteArray ini = TestSupport::readFile(file("desktop.ini"));
    // One 200-byte folder name. Each level adds 201 bytes with its separator, so depth 4096/201+1
    // = 21 gives 4221 bytes, beyond 4096.
    const QByteArray level(200, 'a');
    const struct
    {
        QByteArray name;
        int depth;
        QByteArray says;
    } cases[] = {
        {"odd\xff", 1,
         "upkeeper: the program folder \"" + base.toLocal8Bit() +
             "/odd\\xff\" cannot be used: its path is not UTF-8\n"},
        {level, 4096 / int(level.size() + 1) + 1,
         "upkeeper: the program folder cannot be used: its path is longer than the system can name (started as "
         "\"./upkeeper\")\n"},
    };
    for (const auto& c : cases) {
        const OddFolder::Run run = OddFolder::run(base, c.name, c.depth, UPKEEPER, "upkeeper", ini, {}, bare);
        EXPECT_EQ(run.status, 1) << c.depth;
        EXPECT_EQ(run.err.toStdString(), c.says.toStdString()) << c.depth;
        EXPECT_TRUE(run.out.isEmpty()) << c.depth;
        // Only the two files the run was given may remain, so nothing was unpacked beside them.
        EXPECT_EQ(run.left, (QList<QByteArray>{"desktop.ini", "upkeeper"})) << c.depth;
    }
    EXPECT_TRUE(server.requests().empty()) << "no server was asked";
    // A registration would create the config folder under XDG_CONFIG_HOME, so its absence shows
    // none happened.
    EXPECT_FALSE(QFile::exists(home.filePath("config"))) << "nothing was registered";
}

TEST_F(UpkeeperProgram, ARunStoppedAtAnyStepIsHealedByTheNext)
{
    // Three files go at the top level and one in a subfolder, so the unpack also has to create a
    // folder.
    const QList<TestPackage::File> package = {
        {"desktop", kNewTicker},
        {"fetchwell", QByteArray(200000, 'f')},
        {"images/skin.png", QByteArray(100000, 's')},
        {"libPopup.so", QByteArray(300000, 'p')},
    };
    // The package changed in this very minute, the minute the stopped run writes its files in.
    server.serveFile("/res/desktop.zip", TestPackage::package(package),
                     QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch()));
    // The program users run has no hold: it ignores the variable and runs to its end.
    TestSupport::writeFile(file("desktop"), kOldTicker);
    // Set after writing, so the shell-script ticker can be started.
    QFile::setPermissions(file("desktop"), QFileDevice::Permissions(0x7755));
    QProcessEnvironment holding = environment();
    // This run uses the ordinary build with the hold variable set. It must ignore the variable and
    // print no "holding" line.
    holding.insert("ODDMARK_UPKEEPER_HOLD_RENAME", "1");
    const ProgramRun unheld = runProgram(file("upkeeper"), {}, holding);
    EXPECT_EQ(unheld.status, 0) << unheld.err.toStdString();
    EXPECT_FALSE(unheld.err.contains("holding")) << unheld.err.toStdString();
    // A complete run leaves desktop.zip as a single zero byte. Every healed rerun below is held to
    // the same result.
    EXPECT_EQ(TestSupport::readFile(file("desktop.zip")), QByteArray(1, '\0'));
    // The ticker it started is done before the runs below look for what theirs leave.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(file("ran")); }, 30000));

    // From here on, the held copy stops and announces itself before the rename whose number the
    // variable gives.
    ASSERT_NO_FATAL_FAILURE(install(UPKEEPER_HELD, "upkeeper"));
    // The renames of one run: the package, each file, the stamp.
    const int renames = 1 + int(package.size()) + 1;
    for (int hold = 1; hold <= renames; ++hold) {
        // Each pass restores the old state. The subfolder, the stamp and "ran" are removed, and
        // the top-level files get old content. images/skin.png is skipped because its name
        // contains '/'.
        QDir(file("images")).removeRecursively();
        for (const char* name : {"desktop.zip", "ran"}) {
            QFile::remove(file(name));
        }
        for (const auto& [name, content] : package) {
            if (!name.contains('/')) {
                TestSupport::writeFile(file(QString::fromUtf8(name)),
                                       name == "desktop" ? kOldTicker : QByteArray("old"));
            }
        }
        QFile::setPermissions(file("desktop"), QFileDevice::Permissions(0x7755));

        QProcessEnvironment env = environment();
        env.insert("ODDMARK_UPKEEPER_HOLD_RENAME", QString::number(hold));
        QProcess stopped;
        stopped.setProcessEnvironment(env);
        // The channels are merged so the hold line is found whichever stream it is printed on.
        stopped.setProcessChannelMode(QProcess::MergedChannels);
        stopped.start(file("upkeeper"), {});
        QByteArray output;
        const QByteArray holding = "holding before rename " + QByteArray::number(hold);
        // Output is gathered until the hold line appears or the process ends early. In either case
        // the request log goes into the failure message below.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                output += stopped.readAll();
                return output.contains(holding) || stopped.state() == QProcess::NotRunning;
            },
            60000))
            << "hold " << hold;
        std::string asked;
        for (const auto& request : server.requests()) {
            asked += request.method + " " + request.path + "\n";
        }
        ASSERT_TRUE(output.contains(holding)) << output.toStdString() << asked;
        // SIGKILL gives the run no chance to tidy up, so it leaves whatever half-done state it
        // reached.
        kill(pid_t(stopped.processId()), SIGKILL);
        stopped.waitForFinished(30000);

        const QStringList left = allFiles();
        // Holds 2 to 5 stop among the renames of the unpacked files, so at least one of them is
        // still a .part temporary. Holds 1 and 6 are not checked for this.
        if (hold >= 2 && hold < renames) {
            EXPECT_TRUE(left.join(' ').contains(".part"))
                << "hold " << hold << ": the stopped unpack leaves temporaries";
        }
        // The stopped run never got as far as starting the ticker.
        EXPECT_FALSE(QFile::exists(file("ran"))) << "hold " << hold;

        // This rerun has no hold variable, so the held copy runs to its end and must finish what
        // the stopped run began.
        const ProgramRun again = runProgram(file("upkeeper"), {}, environment());
        EXPECT_EQ(again.status, 0) << "hold " << hold << again.err.toStdString();
        for (const auto& [name, content] : package) {
            EXPECT_EQ(TestSupport::readFile(file(QString::fromUtf8(name))), content)
                << name.toStdString() << " hold " << hold;
        }
        EXPECT_EQ(TestSupport::readFile(file("desktop.zip")), QByteArray(1, '\0')) << "hold " << hold;
        // Every temporary the stopped run left has been cleaned up.
        EXPECT_FALSE(allFiles().join(' ').contains(".part")) << allFiles().join(' ').toStdString();
        // "new" shows that the rerun started the ticker from the package, not the old script
        // written at the top of the pass.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(file("ran")); }, 30000)) << "hold " << hold;
        EXPECT_EQ(TestSupport::readFile(file("ran")), "new\n") << "hold " << hold;
    }
}

} // namespace
