// Loads the built library the way a host does: through the class registry.
#include "ClassRegistry.h"
#include "DisplayMsgInterface.h"
#include "InprocServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The path comes from the build's POPUP_LIBRARY definition.
const QString LibraryPath = QStringLiteral(POPUP_LIBRARY);

// Each test points XDG_CONFIG_HOME at a fresh temporary folder, so registrations land there. The
// first test relies on finding no entry to begin with.
class PopupLibraryTest : public ::testing::Test
{
protected:
    QTemporaryDir config;
    // The value is read when the fixture is built, before SetUp replaces it, and TearDown puts it
    // back.
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");

    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", savedConfig); }

    template <class F>
    static F entry(const char* name)
    {
        // Resolves an exported symbol of the built library by name and casts it to the function
        // type F. The result is null when the symbol is absent.
        return reinterpret_cast<F>(QLibrary(LibraryPath).resolve(name));
    }

    // Collects the visible top-level windows whose meta-object class name is frmVeskStyle, which
    // is how the alerts shown by the library are counted.
    static QList<QWidget*> alerts()
    {
        QList<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (QByteArray(w->metaObject()->className()) == "frmVeskStyle" && w->isVisible()) {
                found.append(w);
            }
        }
        return found;
    }
};

TEST_F(PopupLibraryTest, RegistrationWritesAndRemovesTheClassEntries)
{
    EXPECT_FALSE(ClassRegistry().findByProgId(Popup::ProgId));
    QString error;
    // With false the call writes the class entry, and the ProgId then maps to the library's CLSID
    // and to the library's absolute path.
    ASSERT_EQ(InprocServer::registerLibrary(LibraryPath, false, &error), Inproc::Ok) << error.toStdString();
    const auto entry = ClassRegistry().findByProgId(Popup::ProgId);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->classId.toUpper(), QString(Popup::CLSID_DisplayMsg).toUpper());
    EXPECT_EQ(entry->libraryPath, QFileInfo(LibraryPath).absoluteFilePath());

    // With true the same call removes the entry, so lookups by ProgId and by class ID both fail
    // afterwards.
    ASSERT_EQ(InprocServer::registerLibrary(LibraryPath, true, &error), Inproc::Ok);
    EXPECT_FALSE(ClassRegistry().findByProgId(Popup::ProgId));
    EXPECT_FALSE(ClassRegistry().findByClassId(Popup::CLSID_DisplayMsg));
}

TEST_F(PopupLibraryTest, TheClassObjectIsHandedOutOnlyForItsClass)
{
    const auto getClassObject = entry<Inproc::GetClassObjectFn>(Inproc::GetClassObjectName);
    ASSERT_TRUE(getClassObject);
    // The pointer starts non-null so the test can see that a refused request clears it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject("{00000000-1111-2222-3333-444444444444}", Inproc::IID_IClassFactory, &object),
              Inproc::ClassNotAvailable);
    EXPECT_EQ(object, nullptr);

    // Class IDs match without regard to case.
    const QByteArray lower = QByteArray(Popup::CLSID_DisplayMsg).toLower();
    ASSERT_EQ(getClassObject(lower.constData(), Inproc::IID_IClassFactory, &object), Inproc::Ok);
    InprocPtr<InprocClassFactory> factory(static_cast<InprocClassFactory*>(object));
    void* instance = nullptr;
    // The factory rejects an interface it does not know with NoInterface and leaves the out
    // pointer null.
    EXPECT_EQ(factory->CreateInstance("{00000000-1111-2222-3333-444444444444}", &instance), Inproc::NoInterface);
    EXPECT_EQ(instance, nullptr);
    ASSERT_EQ(factory->CreateInstance(Popup::IID__DisplayMsg, &instance), Inproc::Ok);
    InprocPtr<_DisplayMsg> display(static_cast<_DisplayMsg*>(instance));
    const auto canUnloadNow = entry<Inproc::CanUnloadNowFn>(Inproc::CanUnloadNowName);
    // The library reports it cannot unload while the factory or an instance is alive, and reports
    // Ok once both are released.
    EXPECT_EQ(canUnloadNow(), Inproc::False);
    display.reset();
    factory.reset();
    EXPECT_EQ(canUnloadNow(), Inproc::Ok);
}

TEST_F(PopupLibraryTest, AnAlertShownThroughTheInterfaceCreatedByProgId)
{
    QString error;
    // Before registration, creating by ProgId fails and an error text is filled in.
    EXPECT_FALSE(InprocServer::create<_DisplayMsg>(Popup::ProgId, Popup::IID__DisplayMsg, &error));
    EXPECT_FALSE(error.isEmpty());

    ASSERT_EQ(InprocServer::registerLibrary(LibraryPath), Inproc::Ok);
    auto display = InprocServer::create<_DisplayMsg>(Popup::ProgId, Popup::IID__DisplayMsg, &error);
    ASSERT_TRUE(display) << error.toStdString();
    // An empty returned string means the alert was shown.
    EXPECT_EQ(display->DisplayAlert(nullptr, QStringLiteral("Through the library"), 10), QString());
    ASSERT_EQ(alerts().size(), 1);
    display.reset();

    // The alert keeps the library in use until it has closed by itself.
    const auto canUnloadNow = entry<Inproc::CanUnloadNowFn>(Inproc::CanUnloadNowName);
    EXPECT_EQ(canUnloadNow(), Inproc::False);
    QElapsedTimer clock;
    clock.start();
    // Polls for up to 10 seconds, running events and deferred deletions so the alert can close and
    // be destroyed. Only then does the library report that it can unload.
    while (canUnloadNow() != Inproc::Ok && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(canUnloadNow(), Inproc::Ok);
    EXPECT_TRUE(alerts().isEmpty());
    // Unregisters so nothing is left in the temporary registry.
    InprocServer::registerLibrary(LibraryPath, true);
}

} // namespace
