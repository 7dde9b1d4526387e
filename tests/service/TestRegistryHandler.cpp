/*
 * Tests RegistryHandler, a registry-style store of keys and values kept in one file. Values are
 * written through the handler and read back, and raw entries are planted with RegistryStore on the
 * same file to see how GetRegValue maps stored types. Value names match in any case, and a missing
 * hive, key or value reads as an empty RegValue.
 */
#include "RegistryHandler.h"
#include "RegistryStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kInternet = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

// Members are built in declaration order, so the temporary folder exists before the file path is
// taken from it and the handler opens that file.
class RegistryHandlerTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file = dir.filePath("registry");
    RegistryHandler reg{file};
};

TEST_F(RegistryHandlerTest, ValuesReadBackWithTheirKind)
{
    reg.WriteRegValue(HKEY_CURRENT_USER, kInternet, "ProxyEnable", int32_t(1));
    reg.WriteRegValue(HKEY_CURRENT_USER, kInternet, "ProxyServer", QStringLiteral("proxy:3128"));
    reg.WriteRegValue(HKEY_CURRENT_USER, kInternet, "On", true);
    reg.WriteRegValue(HKEY_CURRENT_USER, kInternet, "Off", false);
    reg.WriteRegValue(HKEY_CURRENT_USER, kInternet, "Negative", int32_t(-2));
    reg.WriteRegValue(HKEY_CURRENT_USER, kInternet, "Nothing", RegValue{});

    struct Case
    {
        const char* name;
        RegValue expected;
    };
    const Case cases[] = {
        {"ProxyEnable", int32_t(1)},
        {"proxyenable", int32_t(1)}, // value names match in any case
        {"ProxyServer", QStringLiteral("proxy:3128")},
        {"On", true},
        {"Off", false},
        {"Negative", int32_t(-2)},
        {"Nothing", RegValue{}},
        {"User Agent", RegValue{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reg.GetRegValue(HKEY_CURRENT_USER, kInternet, c.name), c.expected) << c.name;
    }
    EXPECT_EQ(reg.GetRegValue(HKEY_CURRENT_USER, "Software\\Missing", "ProxyEnable"), RegValue{});
    EXPECT_EQ(reg.GetRegValue(HKEY_LOCAL_MACHINE, kInternet, "ProxyEnable"), RegValue{});
}

TEST_F(RegistryHandlerTest, AValueOfAnotherTypeReadsAsNothing)
{
    // The entries are written directly with type codes 7 and 2. GetRegValue returns an empty
    // RegValue for both rather than their bytes.
    RegistryStore store(file);
    store.setValue("HKEY_CURRENT_USER\\K", {"User Agent", 7, QByteArray("x\0\0", 3)});
    store.setValue("HKEY_CURRENT_USER\\K", {"Path", 2, QByteArray("y")});
    EXPECT_EQ(reg.GetRegValue(HKEY_CURRENT_USER, "K", "User Agent"), RegValue{});
    EXPECT_EQ(reg.GetRegValue(HKEY_CURRENT_USER, "K", "Path"), RegValue{});
}

TEST_F(RegistryHandlerTest, BinaryValueIsTrueForAnyNonZeroFirstByte)
{
    RegistryStore store(file);
    store.setValue("HKEY_CURRENT_USER\\K", {"A", RegistryStore::Binary, QByteArray("\x01", 1)});
    store.setValue("HKEY_CURRENT_USER\\K", {"B", RegistryStore::Binary, QByteArray("\x00\x01", 2)});
    store.setValue("HKEY_CURRENT_USER\\K", {"C", RegistryStore::Binary, QByteArray()});
    // Only the first byte counts: 01 reads true, 00 01 reads false, and no bytes at all read
    // false.
    EXPECT_EQ(reg.GetRegValue(HKEY_CURRENT_USER, "K", "A"), RegValue{true});
    EXPECT_EQ(reg.GetRegValue(HKEY_CURRENT_USER, "K", "B"), RegValue{false});
    EXPECT_EQ(reg.GetRegValue(HKEY_CURRENT_USER, "K", "C"), RegValue{false});
}

TEST_F(RegistryHandlerTest, EnumeratesKeysAndValuesAndDeletesWholeBranches)
{
    reg.WriteRegValue(HKEY_CURRENT_USER, "Software\\Oddmark\\One", "v", int32_t(1));
    reg.WriteRegValue(HKEY_CURRENT_USER, "Software\\Oddmark\\Two\\Deep\\Deeper", "v", int32_t(2));
    reg.WriteRegValue(HKEY_CURRENT_USER, "Software\\Oddmark\\Three", "v", int32_t(3));
    reg.WriteRegValue(HKEY_CURRENT_USER, "Software\\Oddmark", "a", QStringLiteral("x"));
    reg.WriteRegValue(HKEY_CURRENT_USER, "Software\\Oddmark", "b", QStringLiteral("y"));

    // Subkeys come back in the order they were created, not sorted. Only direct children are
    // listed, so Deep stays hidden under Two.
    EXPECT_EQ(reg.EnumKeys(HKEY_CURRENT_USER, "Software\\Oddmark"), QStringList({"One", "Two", "Three"}));
    EXPECT_EQ(reg.EnumValues(HKEY_CURRENT_USER, "Software\\Oddmark"), QStringList({"a", "b"}));

    // Deleting "A" removes "a", so value names match in any case here too.
    reg.DeleteValue(HKEY_CURRENT_USER, "Software\\Oddmark", "A");
    EXPECT_EQ(reg.EnumValues(HKEY_CURRENT_USER, "Software\\Oddmark"), QStringList({"b"}));

    reg.DeleteKey(HKEY_CURRENT_USER, "Software\\Oddmark\\Two");
    EXPECT_EQ(reg.EnumKeys(HKEY_CURRENT_USER, "Software\\Oddmark"), QStringList({"One", "Three"}));
    // Deleting a key takes its whole subtree, values included, and leaves Software with no
    // subkeys.
    reg.DeleteKey(HKEY_CURRENT_USER, "Software\\Oddmark");
    EXPECT_EQ(reg.EnumKeys(HKEY_CURRENT_USER, "Software"), QStringList());
    EXPECT_EQ(reg.GetRegValue(HKEY_CURRENT_USER, "Software\\Oddmark\\One", "v"), RegValue{});

    // Missing keys: nothing happens and nothing is reported.
    reg.DeleteKey(HKEY_CURRENT_USER, "Software\\Missing");
    reg.DeleteValue(HKEY_CURRENT_USER, "Software\\Missing", "v");
    EXPECT_EQ(reg.EnumKeys(HKEY_CURRENT_USER, "Software\\Missing"), QStringList());
    EXPECT_EQ(reg.EnumValues(HKEY_CURRENT_USER, "Software\\Missing"), QStringList());
}

TEST_F(RegistryHandlerTest, DefaultStoreLivesUnderTheUsersConfigFolder)
{
    // The default constructor puts the file at $XDG_CONFIG_HOME/oddmark/registry, and a second
    // default handler reads what the first one wrote.
    qputenv("XDG_CONFIG_HOME", dir.filePath("cfg").toUtf8());
    RegistryHandler defaultReg;
    defaultReg.WriteRegValue(HKEY_CURRENT_USER, kInternet, "User Agent", QStringLiteral("Oddmark"));
    EXPECT_TRUE(QFile::exists(dir.filePath("cfg/oddmark/registry")));
    EXPECT_EQ(RegistryHandler().GetRegValue(HKEY_CURRENT_USER, kInternet, "USER AGENT"),
              RegValue{QStringLiteral("Oddmark")});
}

} // namespace
