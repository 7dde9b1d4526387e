/*
 * Runs the demo server over resource and version folders and checks what it serves for download.
 * Zip packages built from folders must unpack to the same bytes, and HEAD answers must match in
 * length and Last-Modified. The ticker's download must keep a package once it has it, the version
 * package must hold only the programs, and the cache must keep one built version package per
 * content of the version folder. Every file is written with one fixed modification time so the
 * served times can be predicted.
 */
#include "DemoFixture.h"
#include "Download.h"
#include "HttpRequests.h"
#include "HttpTransfer.h"
#include "ResourcePackage.h"
#include "ResourceStore.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The one modification time given to every file below; it has seconds, which the HEAD test expects
// to be dropped.
const QDateTime kFileTime(QDate(2026, 11, 2), QTime(8, 15, 42), Qt::UTC);

// Sets the time after writing, since a later write would change it again. An ASSERT in a void
// helper only returns from the helper, so the test carries on after a failure here.
void writeWithTime(const QString& path, const QByteArray& bytes)
{
    TestSupport::writeFile(path, bytes);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(kFileTime, QFileDevice::FileModificationTime));
}

// Repeatable bytes that differ by seed: for seed 1 the first bytes are 1, 32, 63, since each index
// adds 31 modulo 256.
QByteArray binary(int size, int seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        out[i] = char((i * 31 + seed) % 256);
    }
    return out;
}

// Resources: a package folder "100" and a loose file; a version folder with two programs and
// a settings file that must not travel with them.
class DemoResources : public DemoFixture
{
protected:
    // Builds the folders before startServer, because the server loads its resources when it
    // starts. The fixture's own SetUp is replaced, not called, so the server starts once, with
    // these options.
    void SetUp() override
    {
        ASSERT_TRUE(folders.isValid());
        QDir(folders.path()).mkpath("resources/100");
        QDir(folders.path()).mkpath("version");
        package = {{"ticker.bmp", binary(70000, 1)}, {"msg.wav", binary(3000, 2)}, {"empty.txt", {}}};
        for (auto it = package.cbegin(); it != package.cend(); ++it) {
            writeWithTime(path("resources/100/") + it.key(), it.value());
        }
        // A loose file in the resources root, served as it is rather than packed.
        writeWithTime(path("resources/readme.txt"), "served as it is");
        writeWithTime(path("version/desktop"), QByteArray("\x7f"
                                                          "ELF",
                                                          4) +
                                                   binary(5000, 3));
        writeWithTime(path("version/upkeeper"), QByteArray("\x7f"
                                                           "ELF",
                                                           4) +
                                                    binary(4000, 4));
        // desktop.ini sits beside the programs but must stay out of the version package, as a test
        // below checks.
        writeWithTime(path("version/desktop.ini"), "[DESKTOP]\n");

        DemoOptions options;
        options.resources = path("resources");
        options.versionFolder = path("version");
        startServer(options);
    }

    QString path(const QString& name) const { return folders.filePath(name); }
    // DK_RESOURCES comes from the server's parameter page, with %domain% already replaced by the
    // fixture.
    QString address(const QString& name) const { return DK_RESOURCES + QLatin1Char('/') + name; }

    QTemporaryDir folders;
    QMap<QString, QByteArray> package;
};

TEST_F(DemoResources, APackageBuiltByTheServerUnpacksToTheSameBytes)
{
    const HttpReply reply = HttpTransfer({}).get(address("100.zip"));
    ASSERT_TRUE(reply.ok());
    TestSupport::writeFile(path("got.zip"), reply.body);
    // Unpacking into a fresh folder and counting its files shows the package holds exactly the
    // folder's files.
    ASSERT_TRUE(UnpackArchive(path("got.zip"), path("out")));
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files).size(), package.size());
    for (auto it = package.cbegin(); it != package.cend(); ++it) {
        EXPECT_EQ(TestSupport::readFile(path("out/") + it.key()), it.value()) << it.key().toStdString();
    }
}

TEST_F(DemoResources, HeadGivesLengthAndAStableLastModifiedForEveryDownload)
{
    // The version package, the program served alone, a built package and a loose file all get the
    // same checks.
    for (const char* name : {"100.zip", "desktop.zip", "upkeeper.exe", "readme.txt"}) {
        SCOPED_TRACE(name);
        const HttpReply body = HttpTransfer({}).get(address(name));
        ASSERT_TRUE(body.ok());
        qint64 size = 0;
        QDateTime modified;
        ASSERT_TRUE(GetInternetFileAttributes(address(name), size, modified));
        EXPECT_EQ(size, body.body.size());
        // The expected value is the file time in local time with its seconds cut off, so a time at
        // 42 seconds past a minute compares as that minute.
        EXPECT_EQ(modified, kFileTime.toLocalTime().addSecs(-kFileTime.time().second()));
        // GET and HEAD must give one Last-Modified value, so it stays stable between requests.
        EXPECT_EQ(body.header("Last-Modified"), HttpTransfer({}).head(address(name)).header("Last-Modified"));
    }
    const HttpReply missing = HttpTransfer({}).head(address("200.zip"));
    // There is no folder 200, so its package is not found.
    EXPECT_EQ(missing.status, 404);
}

TEST_F(DemoResources, TheTickersDownloadFetchesAPackageOnceAndThenKeepsIt)
{
    const QString images = path("images");
    // The first call must return false and leave the unpacked files plus a 1-byte file under the
    // zip's name; the second call, with those in place, must return true.
    EXPECT_FALSE(DownloadFile(address("100.zip"), images + "/100.zip", nullptr, true));
    EXPECT_EQ(TestSupport::readFile(images + "/ticker.bmp"), package.value("ticker.bmp"));
    EXPECT_EQ(QFileInfo(images + "/100.zip").size(), 1);
    EXPECT_TRUE(DownloadFile(address("100.zip"), images + "/100.zip", nullptr, true));
}

TEST_F(DemoResources, TheVersionPackageHoldsOnlyTheProgramsAndUpkeeperIsServedAlone)
{
    const HttpReply version = HttpTransfer({}).get(address("desktop.zip"));
    ASSERT_TRUE(version.ok());
    TestSupport::writeFile(path("desktop.zip"), version.body);
    ASSERT_TRUE(UnpackArchive(path("desktop.zip"), path("update")));
    // entryList sorts by name here, so the list compares in that order, and desktop.ini is absent.
    EXPECT_EQ(QDir(path("update")).entryList(QDir::Files), QStringList({"desktop", "upkeeper"}));
    // upkeeper.exe is served as the plain bytes of the upkeeper file.
    EXPECT_EQ(HttpTransfer({}).get(address("upkeeper.exe")).body, TestSupport::readFile(path("version/upkeeper")));
}

// The version package is built once for each content of the version folder: a start that finds
// its package in the cache serves it as kept there; new programs get a new one, and the cache
// keeps only that.
TEST_F(DemoResources, TheVersionPackageIsKeptInTheCacheForTheSameProgramsOnly)
{
    const QString cache = path("cache");
    // Each call loads a fresh store from the version folder and the cache, as a new server start
    // would, and returns the version package's bytes, or empty bytes if there is none.
    const auto served = [&] {
        ResourceStore store;
        QString error;
        EXPECT_TRUE(store.load({}, path("version"), &error, cache)) << error.toStdString();
        const ServedFile* file = store.find("desktop.zip");
        return file ? file->bytes : QByteArray();
    };
    const QByteArray built = served();
    const QStringList kept = QDir(cache).entryList(QDir::Files);
    // The first load builds the package and leaves exactly one file in the cache.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(TestSupport::readFile(cache + "/" + kept.first()), built);
    EXPECT_EQ(built, HttpTransfer({}).get(address("desktop.zip")).body) << "the same as without a cache";

    // A marked package in the cache shows that the next start takes it from there.
    const QByteArray marked = built + "marked";
    TestSupport::writeFile(cache + "/" + kept.first(), marked);
    EXPECT_EQ(served(), marked);

    // New bytes for the desktop program change the folder's content, so the marked package in the
    // cache must no longer be served.
    writeWithTime(path("version/desktop"), QByteArray("\x7f"
                                                      "ELF",
                                                      4) +
                                               binary(5000, 9));
    const QByteArray rebuilt = served();
    EXPECT_NE(rebuilt, marked);
    TestSupport::writeFile(path("new.zip"), rebuilt);
    ASSERT_TRUE(UnpackArchive(path("new.zip"), path("new")));
    EXPECT_EQ(TestSupport::readFile(path("new/desktop")), TestSupport::readFile(path("version/desktop")));
    // The cache still holds one file, but under another name than before, so the old package is
    // gone and only the new one is kept.
    EXPECT_EQ(QDir(cache).entryList(QDir::Files).size(), 1);
    EXPECT_NE(QDir(cache).entryList(QDir::Files), kept);
}

TEST(DemoResourceStore, AMissingFolderIsReportedAndAnEmptyOneIsAnEmptyPackage)
{
    QTemporaryDir dir;
    ResourceStore store;
    QString error;
    // A folder that does not exist fails the load and leaves an error text.
    EXPECT_FALSE(store.load(dir.filePath("nowhere"), {}, &error));
    EXPECT_FALSE(error.isEmpty());

    // An empty subfolder 7 still yields a 7.zip that unpacks, as an empty package.
    QDir(dir.path()).mkpath("r/7");
    ASSERT_TRUE(store.load(dir.filePath("r"), {}, &error));
    ASSERT_NE(store.find("7.zip"), nullptr);
    TestSupport::writeFile(dir.filePath("7.zip"), store.find("7.zip")->bytes);
    EXPECT_TRUE(UnpackArchive(dir.filePath("7.zip"), dir.filePath("seven")));
}

} // namespace
