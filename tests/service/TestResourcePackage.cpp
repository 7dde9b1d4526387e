#include "ResourcePackage.h"
#include "TestPackage.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TestPackage::Record;

QByteArray bytes(int n, char first)
{
    QByteArray out;
    for (int i = 0; i < n; ++i) {
        out.append(char(first + i));
    }
    return out;
}

// Every file under folder with its content, by relative path.
std::map<QString, QByteArray> filesIn(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = TestSupport::readFile(path);
    }
    return files;
}

class ResourcePackageTest : public ::testing::Test
{
protected:
    QString writePackage(const QByteArray& package)
    {
        const QString path = work.filePath("package.zip");
        TestSupport::writeFile(path, package);
        return path;
    }

    QTemporaryDir work;
    // Inside `work`, so the checks on its parent folder see only this test's files.
    QTemporaryDir out{work.filePath("out-XXXXXX")};
};

TEST_F(ResourcePackageTest, WritesEachEntryByteForByte)
{
    const QByteArray data = bytes(10, 'a') + bytes(20, 'A');
    const QByteArray package = TestPackage::package(
        {{"first.png", 0, 10}, {"  second.wav", 10, 20}, {"empty.txt", 30, 0}}, TestPackage::block(data));
    TestSupport::writeFile(out.filePath("second.wav"), QByteArray(500, 'o')); // longer old file

    ASSERT_TRUE(UnpackArchive(writePackage(package), out.path()));
    const std::map<QString, QByteArray> expected = {
        {"first.png", bytes(10, 'a')}, {"second.wav", bytes(20, 'A')}, {"empty.txt", ""}};
    EXPECT_EQ(filesIn(out.path()), expected);
}

TEST_F(ResourcePackageTest, MakesTheFolderAndSubfoldersNamedWithBackslashes)
{
    const QByteArray package =
        TestPackage::package({{"skins\\ticker\\bar.png", "bar"}, {"top.png", "top"}, {"./dot.png", "dot"}});
    const QString folder = out.filePath("images");

    ASSERT_TRUE(UnpackArchive(writePackage(package), folder));
    const std::map<QString, QByteArray> expected = {
        {"skins/ticker/bar.png", "bar"}, {"top.png", "top"}, {"dot.png", "dot"}};
    EXPECT_EQ(filesIn(folder), expected);
}

TEST_F(ResourcePackageTest, ABrokenOrHostilePackageWritesNothing)
{
    const QByteArray data = bytes(30, 'a');
    const QByteArray good = TestPackage::block(data);
    QByteArray cutStream = good;
    cutStream.chop(6);
    QByteArray garbage = good;
    garbage[8] = char(garbage[8] ^ 0x5A);
    QByteArray uTooLarge = good;
    uTooLarge[0] = 31;
    QByteArray uTooSmall = good;
    uTooSmall[0] = 29;
    QByteArray uHuge = good;
    uHuge[3] = 0x7F;
    const Record fine{"fine.png", 0, 10};

    struct Case
    {
        const char* what;
        QByteArray package;
    };
    QByteArray truncatedHeader = TestPackage::package({fine, {"b.png", 10, 20}}, good).left(6 + 124 + 50);
    QByteArray negativeCount = TestPackage::package({fine}, good);
    negativeCount[1] = char(0xFF);
    const Case cases[] = {
        {"cut stream", TestPackage::package({fine}, cutStream)},
        {"corrupt stream", TestPackage::package({fine}, garbage)},
        {"U larger than the data", TestPackage::package({fine}, uTooLarge)},
        {"U smaller than the data", TestPackage::package({fine}, uTooSmall)},
        {"U beyond any deflate ratio", TestPackage::package({fine}, uHuge)},
        {"block shorter than its prefix", TestPackage::package({fine}, QByteArray("\x1e\x00\x00", 3))},
        {"records cut short", truncatedHeader},
        {"negative entry count", negativeCount},
        {"entry beyond the data", TestPackage::package({fine, {"b.png", 25, 6}}, good)},
        {"negative offset", TestPackage::package({fine, {"b.png", -1, 5}}, good)},
        {"parent folder", TestPackage::package({fine, {"..\\desktop", 0, 5}}, good)},
        {"parent inside", TestPackage::package({fine, {"skins/../../x", 0, 5}}, good)},
        {"absolute", TestPackage::package({fine, {"/tmp/x", 0, 5}}, good)},
        {"drive letter", TestPackage::package({fine, {"C:\\x", 0, 5}}, good)},
        {"empty name", TestPackage::package({fine, {"   ", 0, 5}}, good)},
        {"control character", TestPackage::package({fine, {"a\nb", 0, 5}}, good)},
        {"empty file", ""},
    };
    TestSupport::writeFile(out.filePath("fine.png"), "from the previous package");
    for (const Case& c : cases) {
        EXPECT_FALSE(UnpackArchive(writePackage(c.package), out.path())) << c.what;
        const std::map<QString, QByteArray> expected = {{"fine.png", "from the previous package"}};
        EXPECT_EQ(filesIn(out.path()), expected) << c.what;
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(out.path()).filePath("../x")));
    EXPECT_FALSE(QFileInfo::exists(QDir(out.path()).filePath("../desktop")));
}

TEST_F(ResourcePackageTest, AMissingPackageOrAFolderThatCannotBeMadeFails)
{
    const QString package = writePackage(TestPackage::package({{"a.png", "a"}}));
    EXPECT_FALSE(UnpackArchive(work.filePath("missing.zip"), out.path()));
    EXPECT_FALSE(UnpackArchive(package, out.filePath("no/such/parent")));
    EXPECT_TRUE(filesIn(out.path()).empty());
}

TEST(UncompressData, InflatesToExactlyTheAnnouncedLength)
{
    const QByteArray data = QByteArray("ticker ").repeated(100);
    const QByteArray block = TestPackage::block(data);
    EXPECT_EQ(UncompressData(block), data);
    EXPECT_EQ(UncompressData(block.mid(4), data.size()), data);
    EXPECT_EQ(UncompressData(block.mid(4), data.size() - 1), std::nullopt);
    EXPECT_EQ(UncompressData(block.mid(4), data.size() + 1), std::nullopt);
    EXPECT_EQ(UncompressData(block.mid(4), -1), std::nullopt);
    EXPECT_EQ(UncompressData(block.left(3)), std::nullopt);
    EXPECT_EQ(UncompressData(TestPackage::block("")), QByteArray());
}

} // namespace
