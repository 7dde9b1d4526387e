/*
 * Tests the updater's whole run (mVersion::Main) and its unpack step (UnpackAndRegister) against
 * local HTTP servers that serve a parameters page and a zipped package. The fixture points
 * XDG_CONFIG_HOME at a temporary folder, clears the global server variables, writes desktop.ini
 * with the server list and routes every message box into a list. runUpdater gives the updater the
 * program folder, a FakeRegistrar that records each register and unregister call with the file's
 * bytes at that moment, and a launch callback that only records the program it was asked to start.
 * Failures are forced from outside: FolderWriter::setRenameCheck fails a chosen rename, and a file
 * size limit set from inside a registrar call fills the disk part way through.
 */
#include "ClosedPort.h"
#include "FolderWriter.h"
#include "MsgBox.h"
#include "ServerRegistration.h"
#include "TestHttpServer.h"
#include "TestPackage.h"
#include "TestSupport.h"
#include "Updater.h"
#include "mMain.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <sys/resource.h>

namespace {

// Records what each call saw: the file's name and its bytes at that moment.
class FakeRegistrar : public Registrar
{
public:
    // Compared with the defaulted operator==, so a whole vector of calls can be checked at once;
    // content is read at the moment of the call, not afterwards.
    struct Call
    {
        QString verb;
        QString name;
        QByteArray content;
        bool operator==(const Call&) const = default;
    };

    // Reads the file before anything else, records the call, sets the name's entry in registered
    // to that content, then runs the hook; it always reports Registered.
    std::int32_t RegisterServer(const QString& Path) override
    {
        calls.push_back({"register", QFileInfo(Path).fileName(), TestSupport::readFile(Path)});
        registered[calls.back().name] = calls.back().content;
        if (onCall) {
            onCall(calls.back());
        }
        return ServerRegistration::Registered;
    }
    // Erasing a name that was never registered does nothing, so an unmatched unregister leaves the
    // map unchanged.
    std::int32_t UnregisterServer(const QString& Path) override
    {
        calls.push_back({"unregister", QFileInfo(Path).fileName(), TestSupport::readFile(Path)});
        registered.erase(calls.back().name);
        if (onCall) {
            onCall(calls.back());
        }
        return ServerRegistration::Unregistered;
    }

    // Holds calls from every run in order until a test clears it, so calls from consecutive runs
    // add up.
    std::vector<Call> calls;
    // Empty unless a test sets it; it runs after the call is recorded, so a hook that fails writes
    // still sees the recorded call.
    std::function<void(const Call&)> onCall;
    // What each name is registered with now: the content it had when it was registered.
    std::map<QString, QByteArray> registered;
};

// gtest finds this by argument lookup in the same namespace and prints a Call as verb, name and
// quoted content in failure messages, instead of raw bytes.
void PrintTo(const FakeRegistrar::Call& call, std::ostream* os)
{
    *os << call.verb.toStdString() << " " << call.name.toStdString() << " \"" << call.content.toStdString() << "\"";
}

// Builds the XML page the updater reads from /desktop.asp. A null QString leaves that parameter
// out altogether, while an empty but non-null one writes an empty element; parameterPage({}, url)
// therefore gives a page with DK_RESOURCES only.
std::string parameterPage(const QString& path, const QString& resources)
{
    QString page = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Parameters>";
    if (!path.isNull()) {
        page += "<Parameter Id=\"DK_PATH\">" + path + "</Parameter>";
    }
    if (!resources.isNull()) {
        page += "<Parameter Id=\"DK_RESOURCES\">" + resources + "</Parameter>";
    }
    return (page + "</Parameters>").toStdString();
}

class UpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        QDir().mkpath(folder());
        // These globals live for the whole test process; without clearing them, a server address
        // found by an earlier test would still be set here.
        for (QString* value : {&gServerURL, &gServerDomain, &DK_WS, &DK_PATH, &DK_RESOURCES, &DK_WB}) {
            value->clear();
        }
        // Each message box is answered Ok at once and recorded, so no dialog blocks a test and its
        // text, title and icon can be checked.
        MsgBox::setHandler([this](const MsgBox::Request& request) {
            messages.push_back(request);
            return MsgBox::Ok;
        });
        // A whole minute an hour back, plus 17 seconds: at 10:05:42 this gives 09:05:17, so
        // serverTime plus 30 seconds, 09:05:47, still falls in the same minute.
        serverTime = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() / 60 * 60 - 3600 + 17, Qt::UTC);
        // By default one server serves both the page and the package, with its own /svc and /res,
        // and desktop.ini lists it alone.
        serveParameters(server, server.url("/svc"), server.url("/res"));
        writeIni({server.url()});
    }
    void TearDown() override
    {
        MsgBox::setHandler({});
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    QString folder() const { return home.filePath("program"); }
    QString file(const QString& name) const { return QDir(folder()).filePath(name); }

    // Static so ServerSearch can serve a page from a second server too; the page is captured by
    // value because the handler outlives this call.
    static void serveParameters(TestHttpServer& on, const QString& path, const QString& resources)
    {
        const std::string page = parameterPage(path, resources);
        on.onGet("/desktop.asp",
                 [page](const httplib::Request&, httplib::Response& res) { res.set_content(page, "text/xml"); });
    }
    // The package is served with serverTime as its modification time, the time the tests give the
    // stamp to mark the package as current.
    void servePackage(const QList<TestPackage::File>& files)
    {
        server.serveFile("/res/desktop.zip", TestPackage::package(files), serverTime);
    }
    // Keys are numbered from 1, so two URLs give 1URL= and 2URL=; an empty URL writes an empty
    // value, which ServerSearch uses to end the list.
    void writeIni(const QStringList& urls)
    {
        QByteArray ini = "[DESKTOP]\n";
        for (int i = 0; i < urls.size(); ++i) {
            ini += QByteArray::number(i + 1) + "URL=" + urls[i].toUtf8() + "\n";
        }
        TestSupport::writeFile(file("desktop.ini"), ini);
    }
    // A current stamp: one zero byte carrying the server's time, as a finished install leaves it.
    void writeStamp()
    {
        TestSupport::writeFile(file("desktop.zip"), QByteArray(1, '\0'));
        QFile stamp(file("desktop.zip"));
        ASSERT_TRUE(stamp.open(QIODevice::ReadOnly));
        ASSERT_TRUE(stamp.setFileTime(serverTime, QFileDevice::FileModificationTime));
    }

    // launchWorks decides what the launch reports; every program the updater asks to start is
    // recorded first either way.
    mVersion::Outcome runUpdater()
    {
        mVersion::Environment environment;
        environment.appPath = folder();
        environment.registrar = &registrar;
        environment.launch = [this](const QString& program) {
            launched << program;
            return launchWorks;
        };
        return mVersion::Main(environment);
    }
    // True only when the outcome is Started; the tests compare runUpdater() directly where
    // NotStarted matters.
    bool run() { return runUpdater() == mVersion::Outcome::Started; }

    // Only the top level of the program folder, hidden files included so leftover .part files show
    // up, sorted by name for stable comparisons.
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Unpacks the package with the disk full (a few bytes a file) from the unregistering of the
    // named file on.
    bool unpackWithDiskFullFrom(const QString& package, const QString& unregistered)
    {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // test process.
        signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        if (getrlimit(RLIMIT_FSIZE, &saved) != 0) {
            ADD_FAILURE() << "no file size limit to read";
            // Returning true makes the caller's EXPECT_FALSE on the result fail as well.
            return true;
        }
        // The hook captures saved by reference; it is cleared below before saved goes out of
        // scope.
        registrar.onCall = [&](const FakeRegistrar::Call& call) {
            if (call.verb == "unregister" && call.name == unregistered) {
                // Only the current limit drops to 16 bytes, so the 4096-byte entries cannot be
                // written, while the hard limit stays as saved and can be restored.
                rlimit small = saved;
                small.rlim_cur = 16;
                setrlimit(RLIMIT_FSIZE, &small);
            }
        };
        const bool unpacked = mVersion::UnpackAndRegister(package, folder(), registrar);
        // The limit and the signal are put back before returning, so the test's own later reads
        // and writes work.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, SIG_DFL);
        registrar.onCall = {};
        return unpacked;
    }

    QTemporaryDir home;
    QByteArray savedConfig;
    TestHttpServer server;
    QDateTime serverTime;
    FakeRegistrar registrar;
    QStringList launched;
    bool launchWorks = true;
    std::vector<MsgBox::Request> messages;
};

// The literal is split because E is a hex digit: written as one piece, the escape would swallow
// it. Contents with this prefix are the ones the tests expect to get the run permission.
QByteArray elf(const char* text)
{
    return QByteArray("\x7f"
                      "ELF ") +
           text;
}

// The stamp carries the server's time, so the run only asks about the package and downloads
// nothing; the ticker is started all the same, though no desktop file was ever installed.
TEST_F(UpdaterTest, AnUnchangedPackageIsOnlyAskedAboutAndTheTickerStarts)
{
    servePackage({{"desktop", "\x7f"
                              "ELF new"}});
    writeStamp();

    EXPECT_TRUE(run());
    EXPECT_EQ(server.count("HEAD", "/res/desktop.zip"), 1);
    EXPECT_EQ(server.count("GET", "/res/desktop.zip"), 0);
    EXPECT_TRUE(registrar.calls.empty());
    EXPECT_EQ(files(), QStringList({"desktop.ini", "desktop.zip"}));
    EXPECT_EQ(launched, QStringList{file("desktop")});
    EXPECT_TRUE(messages.empty());
}

TEST_F(UpdaterTest, InstalledFilesAreAllUnregisteredThenReplacedThenAllRegisteredInPackageOrder)
{
    // Two installed files tell the order apart: per entry would be unregister desktop, register
    // desktop, unregister libPopup.so ...; the batch order puts every file in place between the
    // unregistrations and the registrations, so a failure on the way can put the old set back.
    const QByteArray oldProgram = elf("old program");
    const QByteArray newProgram = elf("new program");
    const QByteArray oldLibrary = elf("old library");
    const QByteArray newLibrary = elf("new library");
    TestSupport::writeFile(file("desktop"), oldProgram);
    // In Qt permission flags this is read, write and run for the owner, read and run for group and
    // others: the old program starts out executable.
    QFile::setPermissions(file("desktop"), QFileDevice::Permissions(0x7755));
    // An empty installed file; the expected calls below show it is not unregistered.
    TestSupport::writeFile(file("empty"), "");
    TestSupport::writeFile(file("libPopup.so"), oldLibrary);
    servePackage({{"desktop", newProgram}, {"empty", "now written"}, {"libPopup.so", newLibrary}});

    EXPECT_TRUE(run());
    const std::vector<FakeRegistrar::Call> expected = {
        {"unregister", "desktop", oldProgram},
        // An existing empty file is not unregistered; a new file neither.
        {"unregister", "libPopup.so", oldLibrary},
        {"register", "desktop", newProgram},
        {"register", "empty", "now written"},
        {"register", "libPopup.so", newLibrary},
    };
    EXPECT_EQ(registrar.calls, expected);
    EXPECT_EQ(files(), QStringList({"desktop", "desktop.ini", "desktop.zip", "empty", "libPopup.so"}))
        << "no temporary file is left";
    // After an install the stamp holds the one zero byte again, not the package.
    EXPECT_EQ(QFileInfo(file("desktop.zip")).size(), 1);
    EXPECT_TRUE(QFileInfo(file("desktop")).isExecutable());
    EXPECT_TRUE(QFileInfo(file("libPopup.so")).isExecutable());
    EXPECT_FALSE(QFileInfo(file("empty")).isExecutable()) << "only programs and libraries get the run permission";
    EXPECT_EQ(launched, QStringList{file("desktop")});

    // The next run finds the stamp current and writes nothing.
    registrar.calls.clear();
    // The stamp now matches the server, so the GET count stays at the one from the first run and
    // no registrar call is made.
    EXPECT_TRUE(run());
    EXPECT_EQ(server.count("GET", "/res/desktop.zip"), 1);
    EXPECT_TRUE(registrar.calls.empty());
    EXPECT_EQ(launched.size(), 2);
}

TEST_F(UpdaterTest, AnEntryThatDiffersOnlyInCaseReplacesTheInstalledFileUnderItsName)
{
    // Each case names the installed files, the package entry, the program files expected after the
    // run and the name that is launched.
    const struct
    {
        const char* name;
        QStringList installed; // with old content
        const char* entry;
        QStringList after;    // the program files afterwards
        const char* launched; // the name started
    } cases[] = {
        {"installed lower case", {"desktop"}, "Desktop", {"desktop"}, "desktop"},
        {"installed mixed case", {"DeskTop"}, "desktop", {"DeskTop"}, "DeskTop"},
        {"nothing installed", {}, "Desktop", {"Desktop"}, "Desktop"},
    };
    for (const auto& c : cases) {
        // Every file but desktop.ini is removed, the stamp too, so each case downloads and
        // installs afresh.
        for (const QString& name : files()) {
            if (name != "desktop.ini") {
                QFile::remove(file(name));
            }
        }
        for (const QString& name : c.installed) {
            TestSupport::writeFile(file(name), elf("old"));
        }
        servePackage({{c.entry, elf("new")}});
        registrar.calls.clear();
        launched.clear();

        EXPECT_EQ(runUpdater(), mVersion::Outcome::Started) << c.name;
        QStringList programs = files();
        programs.removeAll("desktop.ini");
        programs.removeAll("desktop.zip");
        EXPECT_EQ(programs, c.after) << c.name;
        // after[0] is the name the new content ends up under: the installed one where a file
        // existed, the entry's own otherwise.
        EXPECT_EQ(TestSupport::readFile(file(c.after[0])), elf("new")) << c.name;
        std::vector<FakeRegistrar::Call> expected;
        if (!c.installed.isEmpty()) {
            expected.push_back({"unregister", c.installed[0], elf("old")});
        }
        expected.push_back({"register", c.after[0], elf("new")});
        EXPECT_EQ(registrar.calls, expected) << c.name;
        EXPECT_EQ(launched, QStringList{file(c.launched)}) << c.name;
    }

    // A ticker that cannot be started is the updater's failure, not a quiet end.
    launchWorks = false;
    // With the same current stamp nothing is installed, yet a launch that fails turns the outcome
    // into NotStarted.
    EXPECT_EQ(runUpdater(), mVersion::Outcome::NotStarted);
}

TEST_F(UpdaterTest, APackageLeftByAStoppedRunInTheServersMinuteIsUnpackedAgain)
{
    // A run stopped while unpacking leaves the whole package in the stamp's place, written in
    // the very minute the server gives, and the program files partly old.
    const QByteArray package = TestPackage::package({{"desktop", elf("new")}, {"libPopup.so", elf("new library")}});
    // The package is served and written in place of the stamp, with a time 30 seconds into the
    // server's minute.
    server.serveFile("/res/desktop.zip", package, serverTime);
    TestSupport::writeFile(file("desktop.zip"), package);
    QFile stamp(file("desktop.zip"));
    ASSERT_TRUE(stamp.open(QIODevice::ReadOnly));
    ASSERT_TRUE(stamp.setFileTime(serverTime.addSecs(30), QFileDevice::FileModificationTime));
    stamp.close();
    TestSupport::writeFile(file("desktop"), elf("new"));
    TestSupport::writeFile(file("libPopup.so"), elf("old library"));

    EXPECT_TRUE(run());
    // The package is fetched again: the stamp holding the package is not taken as current, even
    // within the server's minute.
    EXPECT_EQ(server.count("GET", "/res/desktop.zip"), 1);
    EXPECT_EQ(TestSupport::readFile(file("libPopup.so")), elf("new library"));
    EXPECT_EQ(TestSupport::readFile(file("desktop.zip")), QByteArray(1, '\0'));
    // The registered map shows libPopup.so registered with its new content, not the old one that
    // was on disk.
    EXPECT_EQ(registrar.registered["libPopup.so"], elf("new library"));
}

TEST_F(UpdaterTest, TheTemporaryFilesOfAStoppedRunAreRemoved)
{
    QDir().mkpath(file("images/sub"));
    // Leftovers are a dot, a file name, a dot, a token and .part, in the folder or below it; each
    // kept name breaks that pattern: no leading dot, no .part, an upper-case token, or no token at
    // all.
    const QStringList leftovers = {".desktop.1x9kq2.part", ".libPopup.so.zzzzzzz.part", "images/.skin.png.0.part",
                                   "images/sub/.a.b.c.part"};
    const QStringList kept = {"notes.part", ".hidden", ".desktop.UPPER.part", "images/skin.png", ".x.part"};
    for (const QString& name : leftovers + kept) {
        TestSupport::writeFile(file(name), "x");
    }
    // Nothing is followed: a folder outside reached by a link keeps what looks like a leftover.
    QTemporaryDir outside;
    TestSupport::writeFile(outside.filePath(".other.abc.part"), "not ours");
    // A link inside images to a folder outside; a cleanup that followed it would remove the
    // outside file.
    ASSERT_TRUE(QFile::link(outside.path(), file("images/outside")));
    servePackage({{"readme", "a"}});
    // The stamp is current, so the run downloads nothing; the test shows the leftovers are removed
    // even then.
    writeStamp();

    EXPECT_TRUE(run());
    for (const QString& name : leftovers) {
        EXPECT_FALSE(QFile::exists(file(name))) << name.toStdString();
    }
    for (const QString& name : kept) {
        EXPECT_TRUE(QFile::exists(file(name))) << name.toStdString();
    }
    EXPECT_TRUE(QFile::exists(outside.filePath(".other.abc.part")));
}

TEST_F(UpdaterTest, ALinkAtAnInstalledFileIsNeitherUnregisteredNorFollowed)
{
    QTemporaryDir outside;
    const QString library = outside.filePath("libOutside.so");
    TestSupport::writeFile(library, elf("outside library"));
    const QString stamp = outside.filePath("stamp");
    TestSupport::writeFile(stamp, QByteArray(1, '\0'));
    QFile stampFile(stamp);
    ASSERT_TRUE(stampFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(stampFile.setFileTime(serverTime, QFileDevice::FileModificationTime));
    stampFile.close();
    // The installed library is a link to a file outside; the expected calls show it is never
    // unregistered, and it ends up a real file.
    ASSERT_TRUE(QFile::link(library, file("libPopup.so")));
    // A stamp planted through a link must not make the package look current.
    ASSERT_TRUE(QFile::link(stamp, file("desktop.zip")));
    servePackage({{"libPopup.so", elf("new library")}});

    EXPECT_TRUE(run());
    // The GET shows the stamp reached through a link did not make the package look current.
    EXPECT_EQ(server.count("GET", "/res/desktop.zip"), 1);
    const std::vector<FakeRegistrar::Call> expected = {{"register", "libPopup.so", elf("new library")}};
    EXPECT_EQ(registrar.calls, expected);
    EXPECT_FALSE(QFileInfo(file("libPopup.so")).isSymLink());
    EXPECT_EQ(TestSupport::readFile(library), elf("outside library"));
    // The stamp's target keeps its byte and its time: the link was replaced, not written through.
    EXPECT_EQ(TestSupport::readFile(stamp), QByteArray(1, '\0'));
    EXPECT_EQ(QFileInfo(stamp).lastModified(), serverTime);
}

TEST_F(UpdaterTest, ARenameThatFailsAtAnyStepLeavesTheOldSetWholeAndRegistered)
{
    const QStringList names = {"desktop", "fetchwell", "libPopup.so", "upkeeper"};
    QList<TestPackage::File> package;
    for (const QString& name : names) {
        package.append(TestPackage::File{name.toUtf8(), elf("new ") + name.toUtf8()});
    }
    package.append(TestPackage::File{"images/skin.png", "new skin"});
    servePackage(package);
    // The renames of one run: the package, each file, the stamp.
    const int renames = 1 + int(package.size()) + 1;
    // Each pass fails exactly one rename, from the package's own through to the stamp's, and
    // starts again from the old set, registered with its old content.
    for (int failing = 1; failing <= renames; ++failing) {
        QDir(file("images")).removeRecursively();
        QFile::remove(file("desktop.zip"));
        registrar.calls.clear();
        registrar.registered.clear();
        for (const QString& name : names) {
            TestSupport::writeFile(file(name), elf("old ") + name.toUtf8());
            registrar.registered[name] = elf("old ") + name.toUtf8();
        }
        int count = 0;
        // count is captured by reference and only the failing-th call returns false, so the
        // renames after it are allowed.
        FolderWriter::setRenameCheck([&] { return ++count != failing; });
        launched.clear();

        // Even with a failed rename the run reports Started: the ticker is launched and nothing is
        // left half-installed.
        EXPECT_TRUE(run()) << "failing rename " << failing;
        // Cleared before the next run, which must not be stopped.
        FolderWriter::setRenameCheck({});
        // Only the stamp's rename comes after the whole new set is in place.
        const bool newSet = failing == renames;
        for (const QString& name : names) {
            const QByteArray expected = elf(newSet ? "new " : "old ") + name.toUtf8();
            EXPECT_EQ(TestSupport::readFile(file(name)), expected) << name.toStdString() << " rename " << failing;
            EXPECT_EQ(registrar.registered[name], expected) << name.toStdString() << " rename " << failing;
        }
        EXPECT_EQ(QFile::exists(file("images/skin.png")), newSet) << "rename " << failing;
        QStringList left = files();
        // No temporary .part file is left at the top level after any failure.
        EXPECT_FALSE(left.join(" ").contains(".part")) << left.join(" ").toStdString();
        EXPECT_EQ(launched, QStringList{file("desktop")}) << "rename " << failing;

        // The next run is not stopped: it finds no current stamp and installs the new set.
        EXPECT_TRUE(run());
        for (const QString& name : names) {
            EXPECT_EQ(TestSupport::readFile(file(name)), elf("new ") + name.toUtf8()) << "after rename " << failing;
            EXPECT_EQ(registrar.registered[name], elf("new ") + name.toUtf8()) << "after rename " << failing;
        }
        // Once the second run succeeds, the stamp holds its single zero byte.
        EXPECT_EQ(TestSupport::readFile(file("desktop.zip")), QByteArray(1, '\0'));
    }
}

TEST_F(UpdaterTest, AFileThatCannotBeReplacedIsRegisteredAgain)
{
    const QByteArray oldLibrary = "\x7f"
                                  "ELF old library";
    TestSupport::writeFile(file("libPopup.so"), oldLibrary);
    const QString package = home.filePath("desktop.zip");
    // 4096 bytes cannot be written under a 16-byte limit, so writing the new file must fail.
    TestSupport::writeFile(package, TestPackage::package({{"libPopup.so", QByteArray(4096, 'n')}}));
    // Once the old file is unregistered the disk takes no more than a few bytes per file.
    const bool unpacked = unpackWithDiskFullFrom(package, "libPopup.so");

    // The unpack reports failure, yet the old file remains on disk under its name.
    EXPECT_FALSE(unpacked);
    EXPECT_EQ(TestSupport::readFile(file("libPopup.so")), oldLibrary);
    const std::vector<FakeRegistrar::Call> expected = {
        {"unregister", "libPopup.so", oldLibrary},
        // The old file stays in use: it is registered again, not left without its classes.
        {"register", "libPopup.so", oldLibrary},
    };
    EXPECT_EQ(registrar.calls, expected);
}

TEST_F(UpdaterTest, EveryFileUnregisteredBeforeAFailedWriteIsRegisteredAgain)
{
    // Every file is written before the first is replaced: a failure can come after several
    // files were unregistered, and each old one stays in use.
    const QByteArray first = "\x7f"
                             "ELF first library";
    const QByteArray second = "\x7f"
                              "ELF second library";
    TestSupport::writeFile(file("libFirst.so"), first);
    TestSupport::writeFile(file("libSecond.so"), second);
    const QString package = home.filePath("desktop.zip");
    TestSupport::writeFile(package, TestPackage::package({{"libFirst.so", QByteArray(4096, 'f')},
                                                          {"libSecond.so", QByteArray(4096, 's')}}));
    // The limit falls only at libSecond.so's unregistration, after libFirst.so was already
    // unregistered, so both old files must be registered again.
    const bool unpacked = unpackWithDiskFullFrom(package, "libSecond.so");

    EXPECT_FALSE(unpacked);
    EXPECT_EQ(TestSupport::readFile(file("libFirst.so")), first);
    EXPECT_EQ(TestSupport::readFile(file("libSecond.so")), second);
    const std::vector<FakeRegistrar::Call> expected = {
        {"unregister", "libFirst.so", first},
        {"unregister", "libSecond.so", second},
        {"register", "libFirst.so", first},
        {"register", "libSecond.so", second},
    };
    EXPECT_EQ(registrar.calls, expected);
    // No stamp appears because UnpackAndRegister is called directly, and no .part file is left.
    EXPECT_EQ(files(), QStringList({"desktop.ini", "libFirst.so", "libSecond.so"})) << "no temporary file is left";
}

TEST_F(UpdaterTest, AFailedDownloadLeavesTheOldFilesAndStillStartsTheTicker)
{
    server.onGet("/res/error.zip", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("server error", "text/html");
    });
    // A transfer that ends part way through.
    server.onGet("/res/cut.zip", TestHttpServer::cutOff());
    QByteArray broken = TestPackage::package({{"desktop", "\x7f"
                                                          "ELF new"}});
    // Removing the last 10 bytes leaves a package that does not inflate.
    broken.chop(10);
    server.serveFile("/res/broken.zip", broken, serverTime);
    // Its port serves the case of a resources server that is down.
    ClosedPort closed;

    const struct
    {
        const char* name;
        QString resources;
        QString package;
    } cases[] = {
        {"error status", server.url("/res"), "error.zip"},
        {"cut transfer", server.url("/res"), "cut.zip"},
        {"not served", server.url("/res"), "missing.zip"},
        {"package that does not inflate", server.url("/res"), "broken.zip"},
        {"resources server down", QStringLiteral("http://127.0.0.1:%1/res").arg(closed.port()), "desktop.zip"},
    };
    for (const auto& c : cases) {
        // The package name stands in for desktop.zip on this server.
        server.onGet("/res/desktop.zip", [&](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(("/res/" + c.package).toStdString());
            (void)req;
        });
        serveParameters(server, server.url("/svc"), c.resources);
        QFile::remove(file("desktop.zip"));
        TestSupport::writeFile(file("desktop"), "old program");
        launched.clear();
        server.clearRequests();

        EXPECT_TRUE(run()) << c.name;
        // The request count is checked only where the resources live on the test server, not on
        // the closed port.
        if (c.resources.startsWith(server.url())) {
            EXPECT_EQ(server.count("GET", "/res/" + c.package.toStdString()), 1) << c.name;
        }
        EXPECT_EQ(TestSupport::readFile(file("desktop")), "old program") << c.name;
        EXPECT_TRUE(registrar.calls.empty()) << c.name;
        EXPECT_EQ(launched, QStringList{file("desktop")}) << c.name;
        // A failed download shows no message; only finding no server at all does.
        EXPECT_TRUE(messages.empty()) << c.name;
    }
}

TEST_F(UpdaterTest, ServerSearch)
{
    TestHttpServer second;
    ClosedPort closed;
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closed.port());
    const struct
    {
        const char* name;
        QStringList urls;
        std::string page;     // the first server's page
        bool started;         //
        TestHttpServer* from; // where the package comes from
        QString path;         // DK_PATH afterwards
    } cases[] = {
        {"the first server without DK_PATH, the second with it",
         {server.url(), second.url()},
         parameterPage({}, server.url("/wrong")),
         true,
         &second,
         second.url("/svc")},
        {"a server that does not answer is passed over",
         {nowhere, second.url()},
         {},
         true,
         &second,
         second.url("/svc")},
        {"%DOMAIN% in any case is the server's host and port",
         {server.url()},
         parameterPage("http://%DOMAIN%/svc", "http://%DoMaIn%/res"),
         true,
         &server,
         server.url("/svc")},
        {"no server answers", {nowhere}, {}, false, nullptr, {}},
        {"the list ends at the first empty key",
         {"", server.url()},
         parameterPage("/svc", server.url("/res")),
         false,
         nullptr,
         {}},
    };
    // The second server always serves a full page with its own addresses.
    serveParameters(second, second.url("/svc"), second.url("/res"));
    for (const auto& c : cases) {
        // A server found in one case would otherwise remain in these globals for the next.
        for (QString* value : {&gServerURL, &DK_PATH, &DK_RESOURCES, &DK_WS}) {
            value->clear();
        }
        server.clearRequests();
        second.clearRequests();
        messages.clear();
        launched.clear();
        // Copied because the lambda below keeps the page after this pass ends.
        const std::string page = c.page;
        server.onGet("/desktop.asp",
                     [page](const httplib::Request&, httplib::Response& res) { res.set_content(page, "text/xml"); });
        server.serveFile("/res/desktop.zip", TestPackage::package({{"readme", "a"}}), serverTime);
        // The two packages differ, so a download from the wrong server would install different
        // content.
        second.serveFile("/res/desktop.zip", TestPackage::package({{"readme", "b"}}), serverTime);
        QFile::remove(file("desktop.zip"));
        writeIni(c.urls);

        EXPECT_EQ(run(), c.started) << c.name;
        if (c.started) {
            EXPECT_EQ(c.from->count("GET", "/res/desktop.zip"), 1) << c.name;
            EXPECT_EQ(DK_PATH, c.path) << c.name;
            EXPECT_EQ(launched, QStringList{file("desktop")}) << c.name;
            EXPECT_TRUE(messages.empty()) << c.name;
        } else {
            EXPECT_TRUE(launched.isEmpty()) << c.name;
            // Finding no server gives exactly one critical message, no launch and no download from
            // either server.
            ASSERT_EQ(messages.size(), 1u) << c.name;
            EXPECT_EQ(messages[0].text, "Server cannot be contacted");
            EXPECT_EQ(messages[0].title, "Oddmark");
            EXPECT_EQ(messages[0].icon, MsgBox::Icon::Critical);
            EXPECT_EQ(server.count("GET", "/res/desktop.zip") + second.count("GET", "/res/desktop.zip"), 0);
        }
    }
}

TEST_F(UpdaterTest, HostileEntryNamesAreRefusedBeforeAnythingIsWritten)
{
    const QString outside = home.filePath("outside");
    // An entry leading out by dot-dot, an absolute path, a dot-dot nested below a folder, and one
    // with a backslash.
    for (const QByteArray& name :
         {QByteArray("../outside"), outside.toUtf8(), QByteArray("sub/../../outside"), QByteArray("..\\outside")}) {
        TestSupport::writeFile(file("desktop"), "old program");
        QFile::remove(file("desktop.zip"));
        servePackage({{"desktop", "\x7f"
                                  "ELF new"},
                      {name, "escaped"}});
        launched.clear();

        // The whole package is refused: the old desktop stays, no registrar call is made, and the
        // ticker is still launched.
        EXPECT_TRUE(run()) << name.toStdString();
        // Nothing at all is created outside the program folder.
        EXPECT_FALSE(QFile::exists(outside)) << name.toStdString();
        EXPECT_EQ(TestSupport::readFile(file("desktop")), "old program") << name.toStdString();
        EXPECT_TRUE(registrar.calls.empty()) << name.toStdString();
        EXPECT_EQ(launched, QStringList{file("desktop")}) << name.toStdString();
    }
}

} // namespace
