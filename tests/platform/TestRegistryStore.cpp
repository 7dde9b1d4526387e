#include "ClassRegistry.h"
#include "RegistryStore.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class RegistryStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file = dir.filePath("config/oddmark/registry");
};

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
    ASSERT_TRUE(writer.setValue("HKEY_CURRENT_USER\\A\\B", text("V", "2")));
    ASSERT_EQ(reader.values("HKEY_CURRENT_USER\\A\\B")->size(), 1);
    EXPECT_EQ(reader.values("HKEY_CURRENT_USER\\A\\B")->at(0).data, "2");
}

TEST_F(RegistryStoreTest, ValuesKeepTheirTypeAndAwkwardTextRoundTrips)
{
    RegistryStore store(file);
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
    EXPECT_FALSE(store.deleteKey("HKEY_CURRENT_USER\\P"));
}

TEST_F(RegistryStoreTest, DamagedLinesAreSkippedNotFatal)
{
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
        return std::tuple(info.st_ino, info.st_mtim.tv_sec, info.st_mtim.tv_nsec,
                          QFileInfo(file).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    };
    registerAll();
    const auto before = identity();
    EXPECT_EQ(std::get<3>(before), QStringList{"registry"});

    registerAll();
    EXPECT_FALSE(store.deleteValue("HKEY_CURRENT_USER\\K", "None"));
    EXPECT_FALSE(store.deleteKey("HKEY_CURRENT_USER\\Missing"));
    EXPECT_EQ(identity(), before);

    // A real change is written.
    EXPECT_TRUE(store.setValue("HKEY_CURRENT_USER\\K", {"Number", RegistryStore::DWord, QByteArray("\x08\0\0\0", 4)}));
    EXPECT_NE(std::get<0>(identity()), std::get<0>(before));
    EXPECT_EQ(RegistryStore(file).values("HKEY_CURRENT_USER\\K")->at(0).data, QByteArray("\x08\0\0\0", 4));
}

TEST_F(RegistryStoreTest, MissingFileIsAnEmptyRegistry)
{
    RegistryStore store(file);
    EXPECT_FALSE(store.keyExists("HKEY_CURRENT_USER"));
    EXPECT_FALSE(store.values("HKEY_CURRENT_USER\\X"));
    EXPECT_FALSE(store.deleteValue("HKEY_CURRENT_USER\\X", "v"));
}

} // namespace
