#include "ClassRegistry.h"
#include "ElfFile.h"
#include "ServerRegistration.h"
#include "TestPackage.h"
#include "TestSupport.h"
#include "Updater.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <elf.h>
#include <link.h>
#include <map>

namespace {

using namespace ServerRegistration;

constexpr int kPatientMs = 120000;

class ServerRegistrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        qputenv("REG_FIXTURE_LOG", log().toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", savedConfig);
        qunsetenv("REG_FIXTURE_LOG");
    }

    QString log() const { return home.filePath("entries.log"); }
    QByteArray logged() const { return QFile::exists(log()) ? TestSupport::readFile(log()) : QByteArray(); }

    QTemporaryDir home;
    QByteArray savedConfig;
    // A limit a busy machine cannot reach: in the sanitizer build one helper run may take seconds
    // (the leak check at its end reads every writable segment a broken header claims), and beside
    // other work far longer. Only the time-out test sets a short one.
    Options options{.helper = REG_HELPER, .timeoutMs = kPatientMs};
};

// Alive and not a zombie.
bool running(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

TEST_F(ServerRegistrationTest, ResultCodesForFilesThatRunNoEntry)
{
    // A copy of the program for another machine class: not this machine's, so it does not load.
    QByteArray foreign = TestSupport::readFile(REG_PROGRAM);
    foreign[4] = foreign[4] == 2 ? 1 : 2;
    TestSupport::writeFile(home.filePath("foreign"), foreign);

    const struct
    {
        QString path;
        std::int32_t registered;
        std::int32_t unregistered;
    } cases[] = {
        {"", EmptyPath, EmptyPath},           {home.filePath("missing.so"), DoesNotLoad, DoesNotLoad},
        {REG_TEXT, DoesNotLoad, DoesNotLoad}, {home.filePath("foreign"), DoesNotLoad, DoesNotLoad},
        {REG_PROGRAM, NoEntry, NoEntry},      {REG_PLAIN, NoEntry, NoEntry},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegisterServer(c.path, options), c.registered) << c.path.toStdString();
        EXPECT_EQ(UnregisterServer(c.path, options), c.unregistered) << c.path.toStdString();
    }
    EXPECT_EQ(logged(), "") << "no entry ran";
}

TEST_F(ServerRegistrationTest, AProgramIsLeftUntouchedAndStillRuns)
{
    const auto digest = [] {
        return QCryptographicHash::hash(TestSupport::readFile(REG_PROGRAM), QCryptographicHash::Sha256);
    };
    const QByteArray before = digest();
    EXPECT_EQ(RegisterServer(REG_PROGRAM, options), NoEntry);
    EXPECT_EQ(UnregisterServer(REG_PROGRAM, options), NoEntry);
    EXPECT_EQ(digest(), before);

    QProcess program;
    program.start(REG_PROGRAM, {});
    ASSERT_TRUE(program.waitForFinished(kPatientMs));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardOutput(), "fixture program ran\n");
}

TEST_F(ServerRegistrationTest, EntriesThatReturnRunInTheHelper)
{
    EXPECT_EQ(RegisterServer(REG_RETURNS, options), Registered);
    EXPECT_EQ(UnregisterServer(REG_RETURNS, options), Unregistered);
    EXPECT_EQ(logged(), "register\nunregister\n");
}

TEST_F(ServerRegistrationTest, ACallerThatIgnoresChildSignalsStillSeesTheEntryEnd)
{
    // Ignoring SIGCHLD is inherited from whoever started the updater; the kernel then reaps the
    // helper on its own, and its end would read as a time-out.
    struct sigaction ignore
    {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction saved
    {};
    ASSERT_EQ(sigaction(SIGCHLD, &ignore, &saved), 0);
    const std::int32_t registered = RegisterServer(REG_RETURNS, options);
    const std::int32_t unregistered = UnregisterServer(REG_RETURNS, options);
    struct sigaction after
    {};
    sigaction(SIGCHLD, &saved, &after);

    EXPECT_EQ(registered, Registered);
    EXPECT_EQ(unregistered, Unregistered);
    EXPECT_EQ(logged(), "register\nunregister\n");
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "the caller's disposition is given back";
}

TEST_F(ServerRegistrationTest, ThePopupLibraryRegistersItsClassAndUnregistersIt)
{
    const QString path = QFileInfo(POPUP_LIBRARY).absoluteFilePath();
    EXPECT_EQ(RegisterServer(path, options), Registered);
    const auto entry = ClassRegistry().findByProgId(QStringLiteral("Popup.DisplayMsg"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->libraryPath, path);
    EXPECT_EQ(UnregisterServer(path, options), Unregistered);
    EXPECT_FALSE(ClassRegistry().findByProgId(QStringLiteral("Popup.DisplayMsg")));
}

TEST_F(ServerRegistrationTest, AnEntryPastTheTimeOutIsStoppedWithEverythingItStarted)
{
    for (const bool unregister : {false, true}) {
        // The entry starts a child and sleeps for two minutes. The time-out starts short and grows
        // until the entry got as far as its child before it, however slowly the helper comes up.
        QList<QByteArray> pids;
        for (options.timeoutMs = 300; pids.size() != 2 && options.timeoutMs <= 20000; options.timeoutMs *= 2) {
            QFile::remove(log());
            QElapsedTimer clock;
            clock.start();
            const std::int32_t result =
                unregister ? UnregisterServer(REG_SLEEPS, options) : RegisterServer(REG_SLEEPS, options);
            // The call comes back with the time-out, not with the entry.
            EXPECT_LT(clock.elapsed(), 90000);
            EXPECT_EQ(result, unregister ? UnregisterTimedOut : RegisterTimedOut);
            pids = logged().trimmed().split(' ');
        }
        ASSERT_EQ(pids.size(), 2) << logged().toStdString();
        for (const QByteArray& pid : pids) {
            // The helper is reaped at once; its child may wait a moment for whoever adopts it.
            const QDeadlineTimer patience(kPatientMs);
            while (running(pid_t(pid.toInt())) && !patience.hasExpired()) {
                QThread::msleep(50);
            }
            EXPECT_FALSE(running(pid_t(pid.toInt()))) << "process " << pid.toStdString() << " still runs";
        }
    }
}

TEST_F(ServerRegistrationTest, ACrashInTheEntryIsAnOtherCode)
{
    for (const std::int32_t result : {RegisterServer(REG_CRASHES, options), UnregisterServer(REG_CRASHES, options)}) {
        EXPECT_GT(result, EmptyPath) << "not one of the codes 0 to 7";
    }
}

// A copy of a library as a stripped shipment may leave it: no section headers at all. The loader
// needs none.
QByteArray withoutSectionHeaders(QByteArray library)
{
    ElfW(Ehdr) header;
    std::memcpy(&header, library.constData(), sizeof header);
    const qsizetype table = qsizetype(header.e_shoff);
    const qsizetype tableSize = qsizetype(header.e_shnum) * header.e_shentsize;
    if (table > 0 && table + tableSize <= library.size()) {
        library.replace(table, tableSize, QByteArray(tableSize, '\xee'));
    }
    header.e_shoff = 0;
    header.e_shnum = 0;
    header.e_shstrndx = 0;
    std::memcpy(library.data(), &header, sizeof header);
    return library;
}

TEST_F(ServerRegistrationTest, ALibraryWithoutSectionHeadersIsFoundThroughItsDynamicSegment)
{
    // One library with the GNU hash table only, one with the older one only.
    for (const char* fixture : {REG_RETURNS, REG_RETURNS_SYSV}) {
        const QString stripped = home.filePath("libStripped.so");
        TestSupport::writeFile(stripped, withoutSectionHeaders(TestSupport::readFile(fixture)));
        QFile::remove(log());

        const ElfFile elf = ElfFile::inspect(stripped);
        EXPECT_EQ(elf.kind(), ElfFile::Kind::Library) << fixture;
        EXPECT_TRUE(elf.exportsFunction("DllRegisterServer")) << fixture;
        EXPECT_TRUE(elf.exportsFunction("DllUnregisterServer")) << fixture;
        EXPECT_FALSE(elf.exportsFunction("dlopen")) << fixture << ": only what it defines";
        EXPECT_EQ(RegisterServer(stripped, options), Registered) << fixture;
        EXPECT_EQ(UnregisterServer(stripped, options), Unregistered) << fixture;
        EXPECT_EQ(logged(), "register\nunregister\n") << fixture;
    }
    const QString program = home.filePath("program");
    TestSupport::writeFile(program, withoutSectionHeaders(TestSupport::readFile(REG_PROGRAM)));
    EXPECT_EQ(ElfFile::inspect(program).kind(), ElfFile::Kind::Executable);
}

TEST_F(ServerRegistrationTest, ABrokenDynamicSegmentIsReadWithinTheFileAndARefusedOneRunsNothing)
{
    // Every word of the program headers and of the dynamic segment in turn made huge, then
    // small: each read stays inside the file (the sanitizers see any that does not) and nothing
    // hangs. The registration's outcome changes with the corruption, but a refused file runs no entry.
    const QByteArray library = withoutSectionHeaders(TestSupport::readFile(REG_RETURNS));
    ElfW(Ehdr) header;
    std::memcpy(&header, library.constData(), sizeof header);
    QList<qsizetype> words;
    for (int i = 0; i < header.e_phnum; ++i) {
        const qsizetype at = qsizetype(header.e_phoff) + i * qsizetype(sizeof(ElfW(Phdr)));
        ElfW(Phdr) segment;
        std::memcpy(&segment, library.constData() + at, sizeof segment);
        for (qsizetype w = 8; w < qsizetype(sizeof segment); w += 8) {
            words.append(at + w);
        }
        if (segment.p_type == PT_DYNAMIC) {
            for (qsizetype w = 0; w < qsizetype(segment.p_filesz); w += 8) {
                words.append(qsizetype(segment.p_offset) + w);
            }
        }
    }
    ASSERT_GT(words.size(), 20);
    // A sanitizer-built helper dies of a fault in the loader as a plain build does: its own
    // handler may fault again for ever on what the broken file made of the memory around it.
    const QByteArray savedAsan = qgetenv("ASAN_OPTIONS");
    const QByteArray savedUbsan = qgetenv("UBSAN_OPTIONS");
    const QByteArray plainFaults = ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0";
    qputenv("ASAN_OPTIONS", savedAsan + plainFaults);
    qputenv("UBSAN_OPTIONS", savedUbsan + plainFaults);
    const auto restore = qScopeGuard([&] {
        qputenv("ASAN_OPTIONS", savedAsan);
        qputenv("UBSAN_OPTIONS", savedUbsan);
    });
    const QString broken = home.filePath("libBroken.so");
    std::map<std::int32_t, int> outcomes;
    for (const qsizetype at : words) {
        for (const quint64 value : {~quint64(0), quint64(0x7fffffff), quint64(1)}) {
            QByteArray bytes = library;
            std::memcpy(bytes.data() + at, &value, sizeof value);
            TestSupport::writeFile(broken, bytes);
            QFile::remove(log());
            // The helper's loader complains of the broken file, and a sanitizer-built helper has
            // its crash in the loader reported: shown only with a case that fails.
            testing::internal::CaptureStderr();
            const std::int32_t result = RegisterServer(broken, options);
            std::string said = testing::internal::GetCapturedStderr();
            if (said.size() > 4000) {
                said = said.substr(0, 4000) + "... (" + std::to_string(said.size()) + " bytes in all)";
            }
            ++outcomes[result];
            const std::string what = "word at " + std::to_string(at) + " = " + std::to_string(value);
            if (result == NoEntry || result == DoesNotLoad) {
                EXPECT_EQ(logged(), "") << what << ": refused, yet the entry ran\n" << said;
            } else if (result != Registered) {
                // The loader or the entry fell over in the helper: a crash, never a hang.
                EXPECT_GT(result, EmptyPath) << what << "\n" << said;
            }
        }
    }
    // The corruptions do change the outcome: some files are refused, some still register.
    EXPECT_GT(outcomes[Registered], 0);
    EXPECT_GT(outcomes[NoEntry] + outcomes[DoesNotLoad], 0);
}

TEST_F(ServerRegistrationTest, NothingReachedThroughALinkBelowTheProgramFolderIsLoaded)
{
    // Outside the program folder lies a library whose entries would leave their mark in the log.
    const QString program = home.filePath("program");
    const QString outside = home.filePath("outside");
    for (const QString& folder : {program + "/real", program + "/sub", outside}) {
        QDir().mkpath(folder);
    }
    TestSupport::writeFile(outside + "/libX.so", TestSupport::readFile(REG_RETURNS));
    TestSupport::writeFile(program + "/real/libX.so", TestSupport::readFile(REG_RETURNS));
    ASSERT_TRUE(QFile::link(outside + "/libX.so", program + "/libLink.so"));
    ASSERT_TRUE(QFile::link(outside, program + "/plug"));
    ASSERT_TRUE(QFile::link(outside, program + "/sub/plug"));
    ASSERT_TRUE(QFile::link(program, home.filePath("programLink")));
    // The helper as it is installed, beside the files: by hand it starts from its own folder.
    ASSERT_TRUE(QFile::copy(REG_HELPER, program + "/regentry"));
    QFile::setPermissions(program + "/regentry", QFile::permissions(REG_HELPER));

    const struct
    {
        const char* what;
        QString path;
        QString folder;
        bool loads;
    } cases[] = {
        {"a link in the file's place", program + "/libLink.so", program, false},
        {"a link at the folder on the way", program + "/plug/libX.so", program, false},
        {"a link at a folder further down", program + "/sub/plug/libX.so", program, false},
        {"a path that leaves the folder", program + "/real/../../outside/libX.so", program, false},
        {"a real folder", program + "/real/libX.so", program, true},
        // The program folder itself is the caller's to name, through a link or not.
        {"the program folder through a link", home.filePath("programLink/real/libX.so"), home.filePath("programLink"),
         true},
    };
    for (const auto& c : cases) {
        QFile::remove(log());
        options.folder = c.folder;
        EXPECT_EQ(RegisterServer(c.path, options), c.loads ? Registered : DoesNotLoad) << c.what;
        EXPECT_EQ(UnregisterServer(c.path, options), c.loads ? Unregistered : DoesNotLoad) << c.what;
        // The helper walks the path itself, should it change after the caller looked.
        const int helperStatus = c.loads ? HelperEntryReturned : HelperDoesNotLoad;
        EXPECT_EQ(QProcess::execute(REG_HELPER, {"register", c.path, c.folder}), helperStatus) << c.what;
        EXPECT_EQ(QProcess::execute(program + "/regentry", {"unregister", c.path}), helperStatus) << c.what;
        EXPECT_EQ(logged(), c.loads ? "register\nunregister\nregister\nunregister\n" : "") << c.what;
    }
    EXPECT_EQ(QProcess::execute(program + "/regentry", {"register", outside + "/libX.so"}), HelperDoesNotLoad)
        << "by hand, a file outside its folder needs the folder named";
}

TEST_F(ServerRegistrationTest, AnUpdateThroughAFolderLinkRunsNoOutsideCode)
{
    // The package has plug/libX.so, and the program folder a link "plug" to a folder outside
    // whose libX.so would note its unregistering.
    const QString program = home.filePath("program");
    const QString outside = home.filePath("outside");
    QDir().mkpath(program);
    QDir().mkpath(outside);
    const QByteArray outsideLibrary = TestSupport::readFile(REG_RETURNS_SYSV);
    TestSupport::writeFile(outside + "/libX.so", outsideLibrary);
    ASSERT_TRUE(QFile::link(outside, program + "/plug"));
    const QByteArray library = TestSupport::readFile(REG_RETURNS);
    const QString package = home.filePath("desktop.zip");
    TestSupport::writeFile(package, TestPackage::package({{"plug/libX.so", library}}));

    HelperRegistrar registrar({.helper = REG_HELPER, .folder = program});
    EXPECT_TRUE(mVersion::UnpackAndRegister(package, program, registrar));
    EXPECT_EQ(logged(), "register\n") << "only the new file's entry ran";
    EXPECT_FALSE(QFileInfo(program + "/plug").isSymLink());
    EXPECT_EQ(TestSupport::readFile(program + "/plug/libX.so"), library);
    EXPECT_EQ(QDir(program + "/plug").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"libX.so"});
    EXPECT_EQ(TestSupport::readFile(outside + "/libX.so"), outsideLibrary);
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"libX.so"});
}

TEST_F(ServerRegistrationTest, AMissingHelperStartsNothing)
{
    options.helper = home.filePath("no-such-helper");
    EXPECT_EQ(RegisterServer(REG_RETURNS, options), NotStarted);
    EXPECT_EQ(UnregisterServer(REG_RETURNS, options), NotStarted);
    EXPECT_EQ(logged(), "");
}

} // namespace
