/*
 * Tests UnpackArchive and UncompressData against packages built by TestPackage. A package is a
 * list of name, offset and length records over one block, whose first four bytes give the unpacked
 * length ahead of a deflated stream. The cases show an all-or-nothing rule: a package that is
 * broken, names a path outside the folder, asks for a file and a folder at the same path, clashes
 * with what is on disk, or goes over the TransferLimits in force writes no file at all. Names
 * match existing files and folders in any case and keep the existing spelling, and links in the
 * folder are replaced rather than followed.
 */
#include "ResourcePackage.h"
#include "TestPackage.h"
#include "TestSupport.h"
#include "TransferLimits.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TestPackage::Record;

// Returns n consecutive byte values starting at first, so bytes(3, 'a') is "abc". Distinct bytes
// make a wrong offset show up in the output.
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
    // Lists hidden files and descends into subfolders. Empty folders do not appear, since only
    // files are listed.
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
    // Each call writes package.zip at the same place, overwriting the previous call's package.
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
    // Ten lowercase bytes, then twenty uppercase ones: first.png takes bytes 0 to 9, second.wav
    // takes bytes 10 to 29, and empty.txt takes none.
    const QByteArray data = bytes(10, 'a') + bytes(20, 'A');
    const QByteArray package = TestPackage::package(
        {{"first.png", 0, 10}, {"  second.wav", 10, 20}, {"empty.txt", 30, 0}}, TestPackage::block(data));
    TestSupport::writeFile(out.filePath("second.wav"), QByteArray(500, 'o')); // longer old file

    // Leading spaces are dropped from "  second.wav", the 500-byte old file is cut down to the new
    // 20 bytes, and a zero-length record still makes an empty file.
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

    // The images folder does not exist yet and is made. Backslashes become folder separators, and
    // a leading ./ is dropped.
    ASSERT_TRUE(UnpackArchive(writePackage(package), folder));
    const std::map<QString, QByteArray> expected = {
        {"skins/ticker/bar.png", "bar"}, {"top.png", "top"}, {"dot.png", "dot"}};
    EXPECT_EQ(filesIn(folder), expected);
}

TEST_F(ResourcePackageTest, ABrokenOrHostilePackageWritesNothing)
{
    const QByteArray data = bytes(30, 'a');
    const QByteArray good = TestPackage::block(data);
    // Each damaged copy changes one thing: six bytes cut from the end, bits flipped inside the
    // stream, or the announced length. Its low byte holds 30 and is set to 31 or 29, or the top
    // byte is set to 0x7F.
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
    // Keeps only the start of a two-record package, so the second record is cut off.
    QByteArray truncatedHeader = TestPackage::package({fine, {"b.png", 10, 20}}, good).left(6 + 124 + 50);
    QByteArray negativeCount = TestPackage::package({fine}, good);
    // Turns the stored entry count negative.
    negativeCount[1] = char(0xFF);
    // In "entry beyond the data", offset 25 plus length 6 reaches byte 31 of a 30-byte block.
    // Every case shares the valid fine.png record, so a refusal must hold back the good entry as
    // well.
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
    // A file from an earlier unpack must survive each refusal unchanged, which shows that nothing
    // is written before the whole package checks out.
    TestSupport::writeFile(out.filePath("fine.png"), "from the previous package");
    for (const Case& c : cases) {
        EXPECT_FALSE(UnpackArchive(writePackage(c.package), out.path())) << c.what;
        const std::map<QString, QByteArray> expected = {{"fine.png", "from the previous package"}};
        EXPECT_EQ(filesIn(out.path()), expected) << c.what;
    }
    // out lies inside work, so these checks look for escapes one level up without other tests'
    // files in the way.
    EXPECT_FALSE(QFileInfo::exists(QDir(out.path()).filePath("../x")));
    EXPECT_FALSE(QFileInfo::exists(QDir(out.path()).filePath("../desktop")));
}

TEST_F(ResourcePackageTest, ANameWithAColonIsRefusedAndNothingLandsInTheWorkingFolder)
{
    // Qt reads ":x" as a resource path, which counts as absolute: joined to the folder it would
    // have been written to the process's working folder.
    QTemporaryDir cwd;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    // A colon anywhere in a name is refused, not only at the start. The working folder is switched
    // to a fresh one so that a stray write there would be caught.
    for (const char* name : {":x", ":d/f", ":d\\f", "skins\\:x", "a:b"}) {
        EXPECT_FALSE(
            UnpackArchive(writePackage(TestPackage::package({{"fine.png", "fine"}, {name, "bad"}})), out.path()))
            << name;
        EXPECT_TRUE(filesIn(out.path()).empty()) << name;
        EXPECT_TRUE(filesIn(cwd.path()).empty()) << name;
    }
    QDir::setCurrent(previous);
}

TEST_F(ResourcePackageTest, ConflictingEntriesOrAPathInTheWayWriteNothing)
{
    struct Case
    {
        const char* what;
        QList<TestPackage::File> files;
        const char* existingFile; // relative to the folder, or null
        const char* existingFolder;
    };
    // Names are compared in any case, both between entries and against what is on disk. A conflict
    // is found before ok.png, the valid first entry, is written.
    const Case cases[] = {
        {"file, then a folder of that name", {{"a", "1"}, {"a/b", "2"}}, nullptr, nullptr},
        {"folder, then a file of that name", {{"a\\b", "1"}, {"a", "2"}}, nullptr, nullptr},
        {"the same, in another case", {{"Skins/x.png", "1"}, {"SKINS", "2"}}, nullptr, nullptr},
        {"an existing file where a folder goes", {{"ok.png", "1"}, {"old.png/x.png", "2"}}, "old.png", nullptr},
        {"an existing folder where a file goes", {{"ok.png", "1"}, {"Sounds", "2"}}, nullptr, "sounds"},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        if (c.existingFile) {
            TestSupport::writeFile(QDir(folder.path()).filePath(c.existingFile), "old");
        }
        if (c.existingFolder) {
            ASSERT_TRUE(QDir(folder.path()).mkdir(c.existingFolder));
        }
        const auto before = filesIn(folder.path());
        EXPECT_FALSE(UnpackArchive(writePackage(TestPackage::package(c.files)), folder.path())) << c.what;
        EXPECT_EQ(filesIn(folder.path()), before) << c.what;
        EXPECT_FALSE(QFileInfo::exists(QDir(folder.path()).filePath("ok.png"))) << c.what;
    }
}

TEST_F(ResourcePackageTest, ANameDifferingOnlyByCaseReplacesTheFileAndUsesTheFolder)
{
    TestSupport::writeFile(out.filePath("Bar.PNG"), "stale bar");
    ASSERT_TRUE(QDir(out.path()).mkdir("Skins"));
    TestSupport::writeFile(out.filePath("Skins/Top.png"), "stale top");
    const QByteArray package = TestPackage::package(
        {{"bar.png", "new bar"}, {"skins\\top.png", "new top"}, {"dup.wav", "first"}, {"DUP.wav", "second"}});

    // Existing names keep their spelling and take the new contents. Of dup.wav and DUP.wav, the
    // later entry's name and bytes remain.
    ASSERT_TRUE(UnpackArchive(writePackage(package), out.path()));
    const std::map<QString, QByteArray> expected = {
        {"Bar.PNG", "new bar"}, {"Skins/Top.png", "new top"}, {"DUP.wav", "second"}};
    EXPECT_EQ(filesIn(out.path()), expected);
}

TEST_F(ResourcePackageTest, AFolderMadeForOneEntryIsTheFolderOfTheNextInAnyCase)
{
    QTemporaryDir outside;
    // sounds is made a link to a folder outside, and the unpack must put a real folder in its
    // place.
    ASSERT_TRUE(QFile::link(outside.path(), out.filePath("sounds")));
    const QByteArray package = TestPackage::package({{"New/a.png", "a"},
                                                     {"NEW\\b.png", "b"},
                                                     {"sounds/x.wav", "x"},
                                                     {"SOUNDS/y.wav", "y"},
                                                     {"new/deeper/c.png", "c"}});

    // New, NEW and new all resolve to the folder made by the first entry, with its first spelling.
    ASSERT_TRUE(UnpackArchive(writePackage(package), out.path()));
    const std::map<QString, QByteArray> expected = {{"New/a.png", "a"},
                                                    {"New/b.png", "b"},
                                                    {"New/deeper/c.png", "c"},
                                                    {"sounds/x.wav", "x"},
                                                    {"sounds/y.wav", "y"}};
    EXPECT_EQ(filesIn(out.path()), expected);
    EXPECT_TRUE(filesIn(outside.path()).empty());
}

TEST_F(ResourcePackageTest, ALinkInTheFolderIsReplacedNeverFollowed)
{
    QTemporaryDir outside;
    const QString outsideFile = QDir(outside.path()).filePath("victim.txt");
    TestSupport::writeFile(outsideFile, "outside");
    const QString missing = QDir(outside.path()).filePath("missing.png");
    struct Case
    {
        const char* link;
        QString pointsTo;
        const char* entry;
        const char* written; // a folder or a file (a link here) keeps its existing name
    };
    // written gives the expected spelling afterwards: an existing link's name is kept, and a link
    // to a missing target is replaced too.
    const Case cases[] = {
        {"skins", outside.path(), "skins/bar.png", "skins/bar.png"},
        {"Skins", outside.path(), "skins/victim.txt", "Skins/victim.txt"},
        {"bar.png", outsideFile, "bar.png", "bar.png"},
        {"BAR.png", outsideFile, "bar.png", "BAR.png"},
        {"gone.png", missing, "gone.png", "gone.png"},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString link = QDir(folder.path()).filePath(c.link);
        ASSERT_TRUE(QFile::link(c.pointsTo, link)) << c.link;

        ASSERT_TRUE(UnpackArchive(writePackage(TestPackage::package({{c.entry, "packed"}})), folder.path())) << c.entry;
        const std::map<QString, QByteArray> written = {{c.written, "packed"}};
        EXPECT_EQ(filesIn(folder.path()), written) << c.entry;
        // The result must be a real file or folder, and the file outside keeps its contents.
        EXPECT_FALSE(QFileInfo(QDir(folder.path()).filePath(c.written)).isSymLink()) << c.entry;
        const std::map<QString, QByteArray> untouched = {{"victim.txt", "outside"}};
        EXPECT_EQ(filesIn(outside.path()), untouched) << c.entry;
    }
}

TEST_F(ResourcePackageTest, AnUnpackedLengthOverTheLimitWritesNothing)
{
    // Zeros deflate about a thousand to one: the package is small and honest, only too large.
    const QByteArray zeros(64 * 1024, '\0');
    const QByteArray package = TestPackage::package({{"big.bin", zeros}});
    const QString path = writePackage(package);
    {
        TransferLimits limits;
        // One byte under the unpacked size refuses both the package and a bare UncompressData of
        // the same block.
        limits.unpackedBytes = zeros.size() - 1;
        const ScopedTransferLimits scope(limits);
        EXPECT_FALSE(UnpackArchive(path, out.path()));
        EXPECT_EQ(UncompressData(TestPackage::block(zeros)), std::nullopt);
        // limits is reset to defaults first, so the second scope is given only the limit one byte
        // under the package size.
        limits = TransferLimits();
        limits.downloadBytes = package.size() - 1;
        const ScopedTransferLimits packageLimit(limits);
        EXPECT_FALSE(UnpackArchive(path, out.path()));
    }
    EXPECT_TRUE(filesIn(out.path()).empty());
    // Once both scopes have ended, the same package unpacks, so the refusals came from the limits
    // alone.
    EXPECT_TRUE(UnpackArchive(path, out.path()));
}

TEST_F(ResourcePackageTest, EntriesSharingTheDataWriteNoMoreThanTheUnpackedLimitInAll)
{
    // Every entry may point at the same bytes: a small package could write its data many times over.
    const QByteArray data = bytes(64, '0');
    TransferLimits limits;
    // The limit is 128 bytes. The refused cases total 192, 160 and 129, and the accepted one
    // totals exactly 128, so reaching the limit exactly is allowed.
    limits.unpackedBytes = 2 * data.size();
    const ScopedTransferLimits scope(limits);
    TestSupport::writeFile(out.filePath("b.bin"), "old");
    const std::map<QString, QByteArray> before = filesIn(out.path());

    struct Case
    {
        QList<Record> records;
        bool unpacked;
    };
    const Case cases[] = {
        // Three times the data is over the limit of twice the data: refused, the folder as it was.
        {{{"a.bin", 0, 64}, {"b.bin", 0, 64}, {"c.bin", 0, 64}}, false},
        {{{"a.bin", 0, 64}, {"b.bin", 32, 32}, {"c.bin", 1, 63}, {"d.bin", 0, 1}}, false},
        // A repeated name is counted each time, though only the last is kept.
        {{{"b.bin", 0, 64}, {"b.bin", 0, 64}, {"b.bin", 0, 1}}, false},
        // Up to the limit overlapping entries are written as they stand.
        {{{"a.bin", 0, 64}, {"b.bin", 0, 64}, {"c.bin", 10, 0}}, true},
    };
    for (const Case& c : cases) {
        // Labels a failure with the case's index.
        SCOPED_TRACE(&c - cases);
        const QString package = writePackage(TestPackage::package(c.records, TestPackage::block(data)));
        EXPECT_EQ(UnpackArchive(package, out.path()), c.unpacked);
        if (!c.unpacked) {
            EXPECT_EQ(filesIn(out.path()), before);
        }
    }
    // Only the last case was written: a.bin and b.bin hold all 64 bytes, and c.bin is empty.
    const std::map<QString, QByteArray> written = {{"a.bin", data}, {"b.bin", data}, {"c.bin", ""}};
    EXPECT_EQ(filesIn(out.path()), written);
}

TEST_F(ResourcePackageTest, ReadingAPackageTakesMemoryForItsOwnSizeNotForTheLimit)
{
    // A limit no machine could allocate: reading up to it instead of up to the file's size fails.
    TransferLimits limits;
    limits.downloadBytes = qint64(1) << 50;
    const ScopedTransferLimits scope(limits);
    EXPECT_TRUE(UnpackArchive(writePackage(TestPackage::package({{"a.png", "a"}})), out.path()));
    EXPECT_EQ(TestSupport::readFile(out.filePath("a.png")), "a");
}

TEST_F(ResourcePackageTest, AMissingPackageOrAFolderThatCannotBeMadeFails)
{
    const QString package = writePackage(TestPackage::package({{"a.png", "a"}}));
    EXPECT_FALSE(UnpackArchive(work.filePath("missing.zip"), out.path()));
    // A destination whose parent folders are missing is not made. The call fails, and nothing
    // lands in out.
    EXPECT_FALSE(UnpackArchive(package, out.filePath("no/such/parent")));
    EXPECT_TRUE(filesIn(out.path()).empty());
}

TEST(UncompressData, InflatesToExactlyTheAnnouncedLength)
{
    const QByteArray data = QByteArray("ticker ").repeated(100);
    const QByteArray block = TestPackage::block(data);
    EXPECT_EQ(UncompressData(block), data);
    // Without the four-byte prefix, the length is passed in and must match exactly. One byte
    // either way, or a negative length, gives nullopt.
    EXPECT_EQ(UncompressData(block.mid(4), data.size()), data);
    EXPECT_EQ(UncompressData(block.mid(4), data.size() - 1), std::nullopt);
    EXPECT_EQ(UncompressData(block.mid(4), data.size() + 1), std::nullopt);
    EXPECT_EQ(UncompressData(block.mid(4), -1), std::nullopt);
    // Three bytes are too short to hold the prefix. An empty block decodes to an empty array, not
    // to nullopt.
    EXPECT_EQ(UncompressData(block.left(3)), std::nullopt);
    EXPECT_EQ(UncompressData(TestPackage::block("")), QByteArray());
}

} // namespace
