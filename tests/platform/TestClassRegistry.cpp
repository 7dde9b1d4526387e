/*
 * Checks ClassRegistry, which records classes in a RegistryStore under a class id and a ProgID,
 * either as an in-process library or as a program with a bus name. Classes can be found again by
 * either id. Each test gets a fresh store file in its own temporary folder.
 */
#include "ClassRegistry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kPopupId = QStringLiteral("{6B1E2B5A-40A3-4E55-9F57-4C1C2D7F0A11}");
const QString kWorkerId = QStringLiteral("{0C0D5D37-6F0C-4B7E-A1B2-3E6B8F2A9C42}");

class ClassRegistryTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Members are built in the order they are declared, so dir comes first, the store takes its
    // path from it, and the registry is built from the store.
    RegistryStore store{dir.filePath("registry")};
    ClassRegistry registry{store};
};

TEST_F(ClassRegistryTest, InprocAndLocalServersAreFoundByProgIdWithoutRegardToCase)
{
    ASSERT_TRUE(registry.registerInproc(kPopupId, "Popup.DisplayMsg", "/opt/t/libPopup.so"));
    ASSERT_TRUE(registry.registerLocal(kWorkerId, "Fetchwell.Thread", "/opt/t/fetchwell", "org.oddmark.Fetchwell"));

    // A second ClassRegistry on the same store shows that lookup reads what the store holds, not
    // state kept in the first object. The lower-case ProgID shows that matching ignores case.
    const auto popup = ClassRegistry(store).findByProgId("popup.displaymsg");
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->classId, kPopupId);
    EXPECT_EQ(popup->libraryPath, "/opt/t/libPopup.so");
    EXPECT_TRUE(popup->programPath.isEmpty());

    const auto worker = registry.findByClassId(kWorkerId);
    ASSERT_TRUE(worker);
    EXPECT_EQ(worker->progId, "Fetchwell.Thread");
    EXPECT_EQ(worker->programPath, "/opt/t/fetchwell");
    EXPECT_EQ(worker->busName, "org.oddmark.Fetchwell");
    EXPECT_FALSE(registry.findByProgId("Nothing.Here"));
    EXPECT_FALSE(registry.findByProgId(""));
}

TEST_F(ClassRegistryTest, UnregisterRemovesTheClassAndOnlyItsOwnProgId)
{
    ASSERT_TRUE(registry.registerInproc(kPopupId, "Popup.DisplayMsg", "/a/libPopup.so"));
    ASSERT_TRUE(registry.unregisterClass(kPopupId));
    EXPECT_FALSE(registry.findByProgId("Popup.DisplayMsg"));
    // Both the ProgID key and the class id key must be gone from the store itself, not only from
    // lookups.
    EXPECT_FALSE(store.keyExists("HKEY_CURRENT_USER\\Software\\Classes\\Popup.DisplayMsg"));
    EXPECT_FALSE(store.keyExists("HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\" + kPopupId));

    // A ProgID taken over by another class stays with that class.
    ASSERT_TRUE(registry.registerInproc(kPopupId, "Shared.Name", "/a/old.so"));
    ASSERT_TRUE(registry.registerInproc(kWorkerId, "Shared.Name", "/a/new.so"));
    ASSERT_TRUE(registry.unregisterClass(kPopupId));
    const auto shared = registry.findByProgId("Shared.Name");
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->libraryPath, "/a/new.so");
}

} // namespace
