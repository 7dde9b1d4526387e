/*
 * Exercises DownloadFile against a loopback test HTTP server, parameterised over the transfer
 * engines. It checks when a fetch is skipped as current, how the target and its times are
 * replaced, how progress is driven, what failures leave behind, and how a zip package is unpacked
 * and stamped. Each fixture owns the server, a temporary directory holding the target, and the
 * InternetSettings handed to every call. Across these tests a call returns true only when nothing
 * was fetched, and false after a fetch or a failure.
 */
#include "Download.h"
#include "ProgressTarget.h"
#include "TestHttpServer.h"
#include "TestPackage.h"
#include "TestSupport.h"
#include "TransferEngines.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// POSIX zone string for two hours east of UTC, set during static initialisation so it is in force
// before the first test. Code that confused local time with GMT would be two hours off and fail
// the time comparisons.
const bool zoneSet = [] {
    setenv("TZ", "<+02>-2", 1);
    tzset();
    return true;
}();

// Records every member set, in order.
class RecordingProgress : public ProgressTarget
{
public:
    void setMember(const QString& member, float value) override { calls.push_back({member, value}); }
    // Walks the calls from the newest back and returns the latest value set for the member, or -1
    // when it was never set.
    float last(const QString& member) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->first == member) {
                return it->second;
            }
        }
        return -1;
    }
    std::vector<std::pair<QString, float>> calls;
};

// QFile::setFileTime works on an open file, so the file is opened read-only just for that. A
// failed ASSERT records the failure and returns from this helper only; the calling test carries
// on.
void setModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

class DownloadFileTest : public TransferEngines::Over<>
{
protected:
    QString target(const QString& name = QStringLiteral("file.bin")) const { return dir.filePath(name); }
    int gets(const std::string& path) const { return server.count("GET", path); }
    // Every call goes to the fixture's server with the fixture's settings. The unzip flag asks
    // DownloadFile to treat the fetched file as a package to unpack beside the target.
    bool download(const std::string& path, const QString& to, ProgressTarget* progress = nullptr, bool unzip = false)
    {
        return DownloadFile(server.url(QString::fromStdString(path)), to, progress, unzip, settings);
    }

    TestHttpServer server;
    QTemporaryDir dir;
    // The program's own limits, which no busy machine comes near.
    InternetSettings settings;
    // Whole-minute local time, which the server reports as its Last-Modified; having no seconds
    // keeps the to-the-minute comparisons exact.
    const QDateTime serverTime{QDate(2024, 3, 5), QTime(9, 41)};
};
ODDMARK_OVER_TRANSFER_ENGINES(DownloadFileTest);

// The local copy differs in content, but its time is 37 seconds into the server's minute. The
// currency check settles it from one HEAD alone: no GET, no progress call, and the old content is
// kept.
TEST_P(DownloadFileTest, SkipsAFileThatCarriesTheServerTimeToTheMinute)
{
    server.serveFile("/f", "new content", serverTime);
    TestSupport::writeFile(target(), "old");
    setModified(target(), serverTime.addSecs(37));
    RecordingProgress progress;

    EXPECT_TRUE(download("/f", target(), &progress));
    EXPECT_EQ(gets("/f"), 0);
    EXPECT_EQ(server.count("HEAD", "/f"), 1);
    EXPECT_TRUE(progress.calls.empty());
    EXPECT_EQ(TestSupport::readFile(target()), "old");
}

TEST_P(DownloadFileTest, FetchesWhenTheServerTimeDiffersOrTheFileIsEmpty)
{
    server.serveFile("/f", "new content", serverTime);
    struct Case
    {
        QByteArray local;
        QDateTime localTime;
    };
    // One copy is a minute older though longer than the served content; the other has the exact
    // server time but no bytes.
    const Case cases[] = {
        {"older and longer content", serverTime.addSecs(-60)}, {"", serverTime}, // an empty file is never current
    };
    for (const Case& c : cases) {
        server.clearRequests();
        TestSupport::writeFile(target(), c.local);
        setModified(target(), c.localTime);

        EXPECT_FALSE(download("/f", target()));
        EXPECT_EQ(gets("/f"), 1);
        const QFileInfo info(target()); // before reading it, which moves its access time
        EXPECT_EQ(info.lastModified(), serverTime);
        EXPECT_EQ(info.lastRead(), serverTime);
        EXPECT_EQ(TestSupport::readFile(target()), "new content");
    }
    // Now current: the next call is skipped.
    server.clearRequests();
    EXPECT_TRUE(download("/f", target()));
    EXPECT_EQ(gets("/f"), 0);
}

// With no Last-Modified there is nothing to compare, so both calls fetch and return false, and the
// progress target receives no call at all.
TEST_P(DownloadFileTest, WithoutLastModifiedEveryCallFetchesAndNoProgressIsShown)
{
    server.serveFile("/f", "content");
    RecordingProgress progress;
    EXPECT_FALSE(download("/f", target(), &progress));
    EXPECT_FALSE(download("/f", target(), &progress));
    EXPECT_EQ(gets("/f"), 2);
    EXPECT_TRUE(progress.calls.empty());
    EXPECT_EQ(TestSupport::readFile(target()), "content");
}

TEST_P(DownloadFileTest, DrivesTheProgressAndGrowsItsMaximumWithExtraBytes)
{
    const std::string announced(100000, 'a');
    const std::string sent(150000, 'b');
    const std::string modified = TestHttpServer::httpDate(serverTime);
    // HEAD is answered with 100000 bytes and GET with 150000, so the size announced beforehand is
    // 50000 short of what arrives.
    server.onGet("/f", [&](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Last-Modified", modified);
        res.set_content(req.method == "HEAD" ? announced : sent, "application/octet-stream");
    });
    RecordingProgress progress;
    EXPECT_FALSE(download("/f", target(), &progress));

    // The first three calls set Min 0, Max to the announced 100000, and Value 0. Once the transfer
    // passes 100000 the maximum is raised, ending with Max and Value both at 150000.
    ASSERT_GE(progress.calls.size(), 4u);
    EXPECT_EQ(progress.calls[0], std::make_pair(QStringLiteral("Min"), 0.0f));
    EXPECT_EQ(progress.calls[1], std::make_pair(QStringLiteral("Max"), 100000.0f));
    EXPECT_EQ(progress.calls[2], std::make_pair(QStringLiteral("Value"), 0.0f));
    EXPECT_EQ(progress.last("Value"), 150000.0f);
    EXPECT_EQ(progress.last("Max"), 150000.0f);
    // Replays the calls in order, remembering the latest Max, so a Value set before its Max was
    // raised would be caught.
    float max = 0;
    for (const auto& [member, value] : progress.calls) {
        if (member == "Max") {
            max = value;
        } else if (member == "Value") {
            EXPECT_LE(value, max) << "a value above the maximum was set";
        }
    }
    EXPECT_EQ(TestSupport::readFile(target()).size(), 150000);
}

TEST_P(DownloadFileTest, FailuresLeaveTheOldFileAsItWas)
{
    const std::string modified = TestHttpServer::httpDate(serverTime);
    // The HEAD answer announces more than the transfer delivers.
    server.onGet("/short", [&](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Last-Modified", modified);
        res.set_content(std::string(req.method == "HEAD" ? 5000 : 2500, 'x'), "application/octet-stream");
    });
    // The transfer announces its own length and breaks off halfway; the HEAD answer gives none.
    server.onGet("/cut", TestHttpServer::cutOff());
    server.onGet("/error", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("server error page", "text/html");
    });
    server.serveFile("/empty", "");
    server.onGet("/hang", server.hang());

    // Every one fails: a short no-data time-out only ends the hanging one sooner.
    settings.transferTimeoutMs = 300;
    // Failures covered: 2500 bytes against 5000 announced, a transfer cut off midway, status 500,
    // a path with no handler, an empty body, and a server that never answers.
    const std::string paths[] = {"/short", "/cut", "/error", "/missing", "/empty", "/hang"};
    for (const std::string& path : paths) {
        TestSupport::writeFile(target(), "previous version");
        setModified(target(), serverTime.addDays(-1));
        EXPECT_FALSE(download(path, target())) << path;
        EXPECT_EQ(TestSupport::readFile(target()), "previous version") << path;
        EXPECT_EQ(QFileInfo(target()).lastModified(), serverTime.addDays(-1)) << path;
    }
    // Hidden files are listed too, so a partly written temporary file left next to the target
    // would show here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"file.bin"})
        << "temporary files left";
}

TEST_P(DownloadFileTest, MakesAMissingFolderAndFollowsRedirects)
{
    server.serveFile("/f", "content", serverTime);
    server.onGet("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/f"); });
    const QString to = dir.filePath("images/file.bin");
    // The images folder does not exist yet; it is created, the redirect to /f is followed, and the
    // target takes /f's content and time. The second call is then skipped as current.
    EXPECT_FALSE(download("/moved", to));
    EXPECT_EQ(TestSupport::readFile(to), "content");
    EXPECT_EQ(QFileInfo(to).lastModified(), serverTime);
    EXPECT_TRUE(download("/moved", to));
}

TEST_P(DownloadFileTest, APackageIsUnpackedAndReplacedByAStampFile)
{
    const QByteArray skin(3000, 's');
    const QByteArray sound = "RIFF....WAVE";
    server.serveFile("/100.zip", TestPackage::package({{"skin.png", skin}, {"alert.wav", sound}}), serverTime);
    const QString to = dir.filePath("images/100.zip");

    // The entries land in the package's own folder, and the package file itself becomes a single
    // zero byte carrying the server's time. That stamp is enough for the next call to count the
    // package current.
    EXPECT_FALSE(download("/100.zip", to, nullptr, true));
    EXPECT_EQ(TestSupport::readFile(dir.filePath("images/skin.png")), skin);
    EXPECT_EQ(TestSupport::readFile(dir.filePath("images/alert.wav")), sound);
    EXPECT_EQ(TestSupport::readFile(to), QByteArray(1, '\0'));
    EXPECT_EQ(QFileInfo(to).lastModified(), serverTime);

    server.clearRequests();
    EXPECT_TRUE(download("/100.zip", to, nullptr, true));
    EXPECT_EQ(gets("/100.zip"), 0);
}

TEST_P(DownloadFileTest, APackageThatDoesNotUnpackIsFetchedAgainAndKeepsTheOldFiles)
{
    QByteArray broken = TestPackage::package({{"skin.png", QByteArray(3000, 'n')}});
    broken.chop(10);
    const QString to = dir.filePath("100.zip");
    // A package changed on the server in the minute it is fetched arrives with a time that
    // matches the minute it is written in.
    const QDateTime servedTimes[] = {serverTime, QDateTime::currentDateTime()};
    for (const QDateTime& served : servedTimes) {
        server.serveFile("/100.zip", broken, served);
        server.clearRequests();
        QFile::remove(to);
        TestSupport::writeFile(dir.filePath("skin.png"), "previous skin");

        EXPECT_FALSE(download("/100.zip", to, nullptr, true));
        EXPECT_EQ(TestSupport::readFile(dir.filePath("skin.png")), "previous skin");
        EXPECT_EQ(TestSupport::readFile(to), broken);

        // With the package rather than a stamp left in place, the next call fetches again, even in
        // the round whose served time matches the written minute, giving two GETs per round.
        EXPECT_FALSE(download("/100.zip", to, nullptr, true)) << served.toString().toStdString();
        EXPECT_EQ(gets("/100.zip"), 2) << served.toString().toStdString();
    }
}

TEST_P(DownloadFileTest, APackageLeftInPlaceByAStoppedUnpackIsNotCurrent)
{
    // A run stopped during the unpack leaves the whole package, written in the server's minute.
    const QByteArray package = TestPackage::package({{"skin.png", "new skin"}});
    server.serveFile("/100.zip", package, serverTime);
    const QString to = dir.filePath("100.zip");
    TestSupport::writeFile(to, package);
    setModified(to, serverTime.addSecs(20));
    TestSupport::writeFile(dir.filePath("skin.png"), "old skin");

    // With unzip asked, the whole package at the target is fetched once more although its time
    // lies in the server's minute. It is then unpacked over the old skin and replaced by the
    // stamp.
    EXPECT_FALSE(download("/100.zip", to, nullptr, true));
    EXPECT_EQ(gets("/100.zip"), 1);
    EXPECT_EQ(TestSupport::readFile(dir.filePath("skin.png")), "new skin");
    EXPECT_EQ(TestSupport::readFile(to), QByteArray(1, '\0'));
    // The same file fetched without unpacking is an ordinary download, current as it stands.
    TestSupport::writeFile(to, package);
    setModified(to, serverTime);
    EXPECT_TRUE(download("/100.zip", to, nullptr, false));
}

TEST_P(DownloadFileTest, ATargetThatIsALinkIsReplacedNotWrittenThrough)
{
    QTemporaryDir outside;
    const QString victim = QDir(outside.path()).filePath("victim");
    server.serveFile("/100.zip", TestPackage::package({{"skin.png", "skin"}}), serverTime);
    server.serveFile("/upkeeper.exe", "program", serverTime);
    struct Case
    {
        const char* path;
        bool unzip;
        QByteArray expected;
    };
    const Case cases[] = {{"/100.zip", true, QByteArray(1, '\0')}, {"/upkeeper.exe", false, "program"}};
    for (const Case& c : cases) {
        for (const bool dangling : {false, true}) {
            QFile::remove(victim);
            if (!dangling) {
                // What a link would be taken as current by: a stamp-like file with the server's time.
                TestSupport::writeFile(victim, QByteArray(1, '\0'));
                setModified(victim, serverTime);
                QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            }
            server.clearRequests();
            // The name puts each link in its own folder, for example link0/100.zip or
            // link1/upkeeper.exe, which mkpath creates.
            const QString to = target(QStringLiteral("link") + QString::number(dangling) + c.path);
            QFile::remove(to);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(to).path()));
            ASSERT_TRUE(QFile::link(victim, to));

            EXPECT_FALSE(download(c.path, to, nullptr, c.unzip)) << c.path;
            EXPECT_EQ(gets(c.path), 1) << c.path << " a link is never current";
            // The link itself is replaced by a regular file holding the download. The victim keeps
            // its content, time and permissions, and a dangling victim is never created.
            EXPECT_FALSE(QFileInfo(to).isSymLink()) << c.path;
            EXPECT_EQ(TestSupport::readFile(to), c.expected) << c.path;
            EXPECT_EQ(QFileInfo::exists(victim), !dangling) << c.path;
            if (!dangling) {
                EXPECT_EQ(TestSupport::readFile(victim), QByteArray(1, '\0')) << c.path;
                EXPECT_EQ(QFileInfo(victim).lastModified(), serverTime) << c.path;
                // The user flags reflect the account running the test, so they are masked out and
                // only the owner flags are compared with the read-write pair set above.
                EXPECT_EQ(QFile::permissions(victim) &
                              ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                    << c.path;
            }
        }
    }
}

} // namespace
