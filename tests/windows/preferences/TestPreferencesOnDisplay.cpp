// The preferences dialog and its message boxes on a real X display, driven by the X server's own
// keyboard and pointer (xdotool), with no window manager and under Openbox: each window takes the
// keyboard when it opens and gives it back to the window that asked when it closes, and a press
// of any button drags the dialog.
#include "PreferencesTicker.h"
#include "WindowManager.h"
#include "WindowsFixture.h"
#include "XDisplay.h"
#include "clsBarNode.h"
#include "frmPreferences.h"
#include "uSideBar.h"

#include <QApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

enum class Manager
{
    None,
    Openbox,
};

class IdleTicker : public PreferencesTicker
{
public:
    void ShowHideLogo(const QString&, bool) override {}
    void SetMarqueeSpeed(int, int) override {}
};

class PreferencesOnDisplay : public WindowsFixture, public ::testing::WithParamInterface<Manager>
{
protected:
    void SetUp() override
    {
        WindowsFixture::SetUp();
        ASSERT_TRUE(x.ok()) << "no X display";
        ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "scripts/setup installs xdotool";
        ASSERT_EQ(manager.name(), "") << "a window manager already runs on the display";
        if (GetParam() == Manager::Openbox) {
            ASSERT_NO_FATAL_FAILURE(manager.startOpenbox());
        }
        services.ticker = &ticker;
        services.updateCustomer = [](const QString&, const QString&, const QString&, const QString&) { return true; };

        // The window that opens the dialog, far from where the dialog stands, with a box of its own.
        owner = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
        owner->setGeometry(20, 20, 300, 60);
        ownerBox = new QLineEdit(owner.get());
        ownerBox->setGeometry(10, 10, 280, 40);
        owner->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get()));
        owner->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(owner.get())) << "the owner takes the keyboard";
        ownerBox->setFocus();
    }

    void TearDown() override
    {
        delete dialog;
        owner.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        manager.stop();
        WindowsFixture::TearDown();
    }

    static void xdotool(const QStringList& args) { WindowManager::xdotool(args); }
    static void type(const QString& text) { WindowManager::type(text); }
    static void key(const char* name) { WindowManager::key(name); }

    // Once a message box has the keyboard (as Qt sees it), its text is kept and the keys are sent
    // from the X server; a box that never gets the keyboard, or stays open, is closed here.
    void answerTheNextBox(const char* keys)
    {
        auto* poll = new QTimer(&pending);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, keys, waited = 0]() mutable {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            const bool shown = box && box->isVisible();
            if (shown && QApplication::activeWindow() == box) {
                poll->deleteLater();
                boxes << box->text();
                const QPointer<QMessageBox> open = box;
                key(keys);
                // Hidden, as its own event loop, below this one, cannot end before this does.
                if (!QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 30000)) {
                    ADD_FAILURE() << "the box took no keys: " << open->text().toStdString();
                    open->reject();
                }
            } else if ((waited += poll->interval()) > 5000) {
                poll->deleteLater();
                ADD_FAILURE() << (shown ? "the box never had the keyboard: " + box->text().toStdString()
                                        : std::string("no box came"));
                if (shown) {
                    box->reject();
                }
            }
        });
        poll->start(20);
    }

    XDisplay x;
    WindowManager manager{x};
    IdleTicker ticker;
    frmPreferences::Services services;
    std::unique_ptr<QWidget> owner;
    QLineEdit* ownerBox = nullptr;
    QPointer<frmPreferences> dialog;
    QStringList boxes;
    // Parent of the waits for boxes: none outlives the test.
    QObject pending;
};

// Opened modeless (from the ticker) and modal (from the board window): what is typed as soon as the
// dialog shows lands in its first box; a message box takes Return and gives the keyboard back to
// the dialog; Escape closes the dialog (the question about the edits answered by Escape, which is
// No) and the owner has the keyboard again.
TEST_P(PreferencesOnDisplay, TheDialogAndItsBoxesTakeTheKeyboardAndGiveItBack)
{
    for (const bool modal : {false, true}) {
        SCOPED_TRACE(modal ? "modal" : "modeless");
        boxes.clear();
        ownerBox->clear();
        const auto use = [&] {
            ASSERT_TRUE(dialog);
            // When something fails, the dialog still goes, so a modal one returns.
            auto done = qScopeGuard([&] { delete dialog; });
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            // It takes the keyboard itself once on screen, however late a busy machine lets it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }, 10000))
                << "the dialog never had the keyboard";
            ASSERT_NO_FATAL_FAILURE(type("Ann"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->txtFirstName->text() == "Ann"; }, 30000))
                << "typed: '" << dialog->txtFirstName->text().toStdString() << "'";

            // No e-mail address: the box says so, and its check put the focus in the e-mail box.
            answerTheNextBox("Return");
            dialog->cmdPersonal->click();
            EXPECT_EQ(boxes, QStringList{"E-mail address is required"});
            ASSERT_NO_FATAL_FAILURE(type("a@b.c"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->txtEMail->text() == "a@b.c"; }, 30000))
                << "typed: '" << dialog->txtEMail->text().toStdString() << "'";

            answerTheNextBox("Escape");
            ASSERT_NO_FATAL_FAILURE(key("Escape"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 30000)) << "closed";
            EXPECT_EQ(boxes.size(), 2);
            done.dismiss();
        };
        if (modal) {
            QTimer::singleShot(0, [&] {
                dialog = owner->findChild<frmPreferences*>();
                use();
            });
            frmPreferences::showModal(owner.get(), services);
        } else {
            dialog = frmPreferences::showModeless(owner.get(), services);
            use();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(dialog);
        // Typed once the owner has the keyboard back: a window manager hands it over in its own time.
        ASSERT_TRUE(QTest::qWaitForWindowActive(owner.get(), 60000)) << "the owner takes the keyboard back";
        ASSERT_NO_FATAL_FAILURE(type("back"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return ownerBox->text() == "back"; }, 30000))
            << "typed: '" << ownerBox->text().toStdString() << "'";
    }
}

// The X server's own pointer, pressed on the dialog's Personal frame: the dialog follows it with
// any button held and stays where it is once the button is up. Under a window manager the left
// button's drag is the window manager's; it would end only at a left release, so the others'
// must not be.
TEST_P(PreferencesOnDisplay, ThePointerDragsTheDialogWithAnyButton)
{
    dialog = frmPreferences::showModeless(owner.get(), services);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QTest::qWait(300);
    for (const int button : {1, 2, 3}) {
        SCOPED_TRACE(::testing::Message() << "button " << button);
        const QPoint start = dialog->pos();
        const QPoint at = dialog->fPersonal->mapToGlobal(QPoint(12, 300));
        const auto pointerTo = [&](QPoint p) {
            xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
            QTest::qWait(50);
        };
        pointerTo(at);
        xdotool({"mousedown", QString::number(button)});
        QTest::qWait(100);
        for (const QPoint step : {QPoint(2, 1), QPoint(20, 10), QPoint(40, 30)}) {
            pointerTo(at + step);
        }
        xdotool({"mouseup", QString::number(button)});
        // A window manager's move starts where the first move is.
        const auto followed = [&] {
            const QPoint moved = dialog->pos() - start;
            return moved.x() >= 38 && moved.x() <= 40 && moved.y() >= 29 && moved.y() <= 30;
        };
        EXPECT_TRUE(QTest::qWaitFor(followed, 30000))
            << "moved by " << dialog->pos().x() - start.x() << "," << dialog->pos().y() - start.y();
        const QPoint end = dialog->pos();
        pointerTo(at + QPoint(-30, -20));
        pointerTo(at + QPoint(-60, -40));
        QTest::qWait(300);
        EXPECT_EQ(dialog->pos(), end) << "the release ended the drag";
    }
}

// Counts the mouse events of one type a widget receives.
class EventCount : public QObject
{
public:
    EventCount(QObject* watched, QEvent::Type type) : m_type(type) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == m_type;
        return false;
    }

private:
    QEvent::Type m_type;
};

// The X server's own pointer double-clicks the side bar's title: one press, so the bar folds once
// and stays folded.
TEST_P(PreferencesOnDisplay, ADoubleClickOnTheBarTitleFoldsItOnce)
{
    dialog = frmPreferences::showModeless(owner.get(), services);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QTest::qWait(300);
    clsBarNode* bar = dialog->usbPref->Bar(0);
    const QPoint title = dialog->usbPref->mapToGlobal(QPoint(100, 24));
    xdotool({"mousemove", QString::number(title.x()), QString::number(title.y())});
    QTest::qWait(50);
    // However busy the machine, the X server's two clicks pair into one double-click.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(5000);
    const auto restore = qScopeGuard([] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(-1); });
    bar->setState(1);
    EventCount releases(dialog->usbPref, QEvent::MouseButtonRelease);
    EventCount doubleClicks(dialog->usbPref, QEvent::MouseButtonDblClick);
    xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return releases.count == 2; }, 10000)) << "both clicks came";
    EXPECT_EQ(doubleClicks.count, 1);
    EXPECT_EQ(bar->State(), 0) << "folded once";
}

INSTANTIATE_TEST_SUITE_P(NoWindowManager, PreferencesOnDisplay, ::testing::Values(Manager::None));
INSTANTIATE_TEST_SUITE_P(Openbox, PreferencesOnDisplay, ::testing::Values(Manager::Openbox));

} // namespace
