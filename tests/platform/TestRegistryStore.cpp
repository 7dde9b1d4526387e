/*
 * Checks RegistryStore, a store kept in a file that holds keys named by backslash paths, each with
 * typed, named values; ClassRegistry builds on it. Keys and value names match without regard to
 * case, a second store on the same file sees each write at once, and damaged lines are skipped. A
 * write that changes nothing leaves the file's inode and times as they were, while a real change
 * gives the file a new inode. If anything other than a regular file stands in the place of the
 * store or its lock, the store reads as empty and refuses writes.
 */
#include "ClassRegistry.h"
#include "RegistryStore.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class RegistryStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The folders above the file do not exist at first, so the first write has to create them.
    QString file = dir.filePath("config/oddmark/registry");
};

// Builds a String value whose data is the UTF-8 bytes of the text.
RegistryStore::Value text(const QString& name, const QString& value)
{
    return {name, RegistryStore::String, value.toUtf8()};
}

TEST_F(RegistryStoreTest, AnotherStoreOnTheSameFileSeesEachWriteAtOnce)
{
    RegistryStore writer(file);
    RegistryStore reader(file);
    ASSERT_TRUE(writer.setValue("HKEY_CURRENT_USER\\A\\B", text("v", "1")));
    EXPECT_TRUE(reader.keyExists("hkey_current_user\\a"));
    EXPECT_EQ(reader.values("HKEY_CURRENT_USER\\A\\B")->at(0).data, "1");
    // "V" differs from "v" only in case, so this replaces that value rather than adding a second
    // one.
    ASSERT_TRUE(writer.setValue("HKEY_CURRENT_USER\\A\\B", text("V", "2")));
    ASSERT_EQ(reader.values("HKEY_CURRENT_USER\\A\\B")->size(), 1);
    EXPECT_EQ(reader.values("HKEY_CURRENT_USER\\A\\B")->at(0).data, "2");
}

TEST_F(RegistryStoreTest, ValuesKeepTheirTypeAndAwkwardTextRoundTrips)
{
    RegistryStore store(file);
    // Quotes, backslashes, a line break, brackets and "=" are characters that a line-based file
    // could take as its own syntax.
    const QString awkward = QString::fromUtf8("a \"quoted\" \\path\\\nnext line ]=[ é");
    const QList<RegistryStore::Value> written = {
        text("Text", awkward),
        {"Flag", RegistryStore::Binary, QByteArray("\xff\x00", 2)},
        {"Number", RegistryStore::DWord, QByteArray("\x01\x00\x00\x80", 4)},
        {"Multi", 7, QByteArray("a\0b\0\0", 5)},
        text("Name \"with\" = sign", ""),
    };
    for (const auto& v : written) {
        ASSERT_TRUE(store.setValue("HKEY_CURRENT_USER\\K", v));
    }
    const auto read = RegistryStore(file).values("HKEY_CURRENT_USER\\K");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), written.size());
    for (qsizetype i = 0; i < written.size(); ++i) {
        EXPECT_EQ(read->at(i).name, written[i].name);
        EXPECT_EQ(read->at(i).type, written[i].type);
        EXPECT_EQ(read->at(i).data, written[i].data) << written[i].name.toStdString();
    }
}

TEST_F(RegistryStoreTest, SubKeysAreDirectChildrenInOrderMade)
{
    RegistryStore store(file);
    ASSERT_TRUE(store.createKey("HKEY_CURRENT_USER\\Top\\Zed\\Deep"));
    ASSERT_TRUE(store.createKey("HKEY_CURRENT_USER\\Top\\Alpha"));
    ASSERT_TRUE(store.createKey("HKEY_CURRENT_USER\\Topper"));
    // "Topper" is not a child of "Top", and "Deep" lies one level lower, so only Zed and Alpha are
    // listed, in the order they were made rather than by name.
    EXPECT_EQ(store.subKeys("HKEY_CURRENT_USER\\Top"), QStringList({"Zed", "Alpha"}));
    EXPECT_EQ(store.subKeys("HKEY_CURRENT_USER\\None"), QStringList());
}

TEST_F(RegistryStoreTest, DeleteKeyRefusesAKeyWithSubKeys)
{
    RegistryStore store(file);
    ASSERT_TRUE(store.createKey("HKEY_CURRENT_USER\\P\\C"));
    EXPECT_FALSE(store.deleteKey("HKEY_CURRENT_USER\\P"));
    EXPECT_TRUE(store.deleteKey("HKEY_CURRENT_USER\\P\\C"));
    EXPECT_TRUE(store.deleteKey("HKEY_CURRENT_USER\\P"));
    EXPECT_FALSE(store.keyExists("HKEY_CURRENT_USER\\P"));
    // Deleting a key that is already gone reports failure.
    EXPECT_FALSE(store.deleteKey("HKEY_CURRENT_USER\\P"));
}

TEST_F(RegistryStoreTest, DamagedLinesAreSkippedNotFatal)
{
    // A value line before any section, a dword with digits that are not hex, and a string whose
    // quote never closes are each dropped. The values "ok" and "also" around them are kept.
    TestSupport::writeFile(dir.filePath("reg"),
                           "garbage\n\"orphan\"=\"x\"\n[HKEY_CURRENT_USER\\K]\n\"ok\"=dword:0000000a\n"
                           "\"bad\"=dword:zz\n\"cut\"=\"no end\n\"also\"=\"fine\"\n");
    const auto values = RegistryStore(dir.filePath("reg")).values("HKEY_CURRENT_USER\\K");
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 2);
    EXPECT_EQ(values->at(0).name, "ok");
    EXPECT_EQ(values->at(1).name, "also");
}

// Every start of the worker registers its class again: when nothing changes, nothing is written,
// so a folder watched for changes stays as it was.
TEST_F(RegistryStoreTest, WritingWhatIsThereLeavesTheFileUntouched)
{
    RegistryStore store(file);
    ClassRegistry classes(store);
    const auto registerAll = [&] {
        EXPECT_TRUE(classes.registerLocal("{C1}", "Fetchwell.Thread", "/opt/t/fetchwell", "org.oddmark.Fetchwell"));
        EXPECT_TRUE(
            store.setValue("HKEY_CURRENT_USER\\K", {"Number", RegistryStore::DWord, QByteArray("\x07\0\0\0", 4)}));
        EXPECT_TRUE(store.createKey("HKEY_CURRENT_USER\\K\\Sub"));
    };
    const auto identity = [&] {
        struct stat info
        {};
        EXPECT_EQ(stat(QFile::encodeName(file).constData(), &info), 0);
        // The inode, the modification time and the folder listing together show whether the file
        // was replaced, touched, or left with a temporary file beside it.
        return std::tuple(info.st_ino, info.st_mtim.tv_sec, info.st_mtim.tv_nsec,
                          QFileInfo(file).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    };
    registerAll();
    const auto before = identity();
    EXPECT_EQ(std::get<3>(before), QStringList{"registry"});

    registerAll();
    // Deleting a value or key that does not exist fails and must not write either.
    EXPECT_FALSE(store.deleteValue("HKEY_CURRENT_USER\\K", "None"));
    EXPECT_FALSE(store.deleteKey("HKEY_CURRENT_USER\\Missing"));
    EXPECT_EQ(identity(), before);

    // A real change is written.
    EXPECT_TRUE(store.setValue("HKEY_CURRENT_USER\\K", {"Number", RegistryStore::DWord, QByteArray("\x08\0\0\0", 4)}));
    // A real change gives the file a new inode, so the file is replaced rather than written over
    // in place.
    EXPECT_NE(std::get<0>(identity()), std::get<0>(before));
    EXPECT_EQ(RegistryStore(file).values("HKEY_CURRENT_USER\\K")->at(0).data, QByteArray("\x08\0\0\0", 4));
}

TEST_F(RegistryStoreTest, MissingFileIsAnEmptyRegistry)
{
    RegistryStore store(file);
    EXPECT_FALSE(store.keyExists("HKEY_CURRENT_USER"));
    // With no file, values gives an empty optional rather than an empty list.
    EXPECT_FALSE(store.values("HKEY_CURRENT_USER\\X"));
    EXPECT_FALSE(store.deleteValue("HKEY_CURRENT_USER\\X", "v"));
}

// A FIFO, a device or a folder in the place of the store's file, or of its lock file, holds nobody
// up: the store reads as empty and is not written, and what stands there stays as it is.
TEST_F(RegistryStoreTest, WhatIsNotAFileInItsPlaceReadsAsEmptyAndIsNeverWritten)
{
    const struct
    {
        const char* what;
        QString place;
        void (*make)(const QByteArray& path);
        bool holdsKeys; // the store's own file is a regular one, with a key
    } cases[] = {
        {"a FIFO", "registry", [](const QByteArray& p) { ASSERT_EQ(::mkfifo(p.constData(), 0600), 0); }, false},
        {"a link to a device", "registry",
         [](const QByteArray& p) { ASSERT_EQ(::symlink("/dev/zero", p.constData()), 0); }, false},
        {"a folder", "registry", [](const QByteArray& p) { ASSERT_EQ(::mkdir(p.constData(), 0700), 0); }, false},
        {"a FIFO as its lock", "registry.lock",
         [](const QByteArray& p) { ASSERT_EQ(::mkfifo(p.constData(), 0600), 0); }, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString folder = dir.filePath(QString::number(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString registry = folder + "/registry";
        if (c.holdsKeys) {
            // In the lock case the store file is first made a regular file holding one key, so
            // reading must still find that key while writing is refused.
            ASSERT_TRUE(RegistryStore(registry).setValue("HKEY_CURRENT_USER\\K", text("v", "1")));
        }
        const QByteArray place = QFile::encodeName(folder + "/" + c.place);
        c.make(place);
        struct stat before
        {};
        // lstat compares a link as the link itself, not what it points to, so replacing the link
        // would show.
        ASSERT_EQ(::lstat(place.constData(), &before), 0);
        const QByteArray kept = c.holdsKeys ? TestSupport::readFile(registry) : QByteArray();

        RegistryStore store(registry);
        EXPECT_EQ(store.keyExists("HKEY_CURRENT_USER\\K"), c.holdsKeys) << c.what;
        EXPECT_EQ(store.values("HKEY_CURRENT_USER\\K").has_value(), c.holdsKeys) << c.what;
        EXPECT_FALSE(store.setValue("HKEY_CURRENT_USER\\K", text("v", "2"))) << c.what;
        EXPECT_FALSE(store.createKey("HKEY_CURRENT_USER\\New")) << c.what;
        struct stat after
        {};
        ASSERT_EQ(::lstat(place.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
        if (c.holdsKeys) {
            EXPECT_EQ(TestSupport::readFile(registry), kept) << c.what;
        }
    }
}

} // namespace
