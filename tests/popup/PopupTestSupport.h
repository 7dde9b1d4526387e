#pragma once

#include "AnimateWindow.h"
#include "Globals.h"
#include "PopupScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

// Fixed screens: 1024 by 768 pixels at 0,0, the full-screen client area 1024 by 738, and any
// further monitors.
class FixedScreen : public PopupScreen
{
public:
    QSize client{1024, 738};
    QList<QRect> screens{{0, 0, 1024, 768}};
    QPoint cursor{300, 200};
    QSize fullScreenClient() const override { return client; }
    QRect screenGeometry(QPoint point) const override
    {
        for (const QRect& screen : screens) {
            if (screen.contains(point)) {
                return screen;
            }
        }
        for (const QRect& screen : screens) {
            if (screen.contains(cursor)) {
                return screen;
            }
        }
        return screens.value(0);
    }
    QPoint cursorPos() const override { return cursor; }
};

struct HostCall
{
    QString member;
    QVariantList args;
};

// Records every callback; the two-argument MsgBack writes `answer` into the flag when set.
class RecordingHost : public QObject
{
    Q_OBJECT
public:
    QList<HostCall> calls;
    std::optional<bool> answer;
    std::function<void()> during;

    Q_INVOKABLE void MsgBack(const QString& caption) { record("MsgBack", {caption}); }
    Q_INVOKABLE void MsgBack(QVariant& item, bool& flag)
    {
        record("MsgBack", {item, flag});
        if (answer) {
            flag = *answer;
        }
    }
    Q_INVOKABLE void InputBack(const QString& text) { record("InputBack", {text}); }

private:
    void record(const QString& member, const QVariantList& args)
    {
        calls.append({member, args});
        if (during) {
            during();
        }
    }
};

// Like the ticker window: only the two-argument MsgBack, and it never writes the flag.
class TwoArgumentHost : public QObject
{
    Q_OBJECT
public:
    QList<HostCall> calls;
    Q_INVOKABLE void MsgBack(QVariant& item, bool& flag) { calls.append({"MsgBack", {item, flag}}); }
};

class ThrowingHost : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void MsgBack(QVariant&, bool& flag)
    {
        flag = false;
        throw std::runtime_error("host failed");
    }
    Q_INVOKABLE void MsgBack(const QString&) { throw std::runtime_error("host failed"); }
};

// Every test runs on the fixed screen with slides that do not wait, and leaves no pop-up behind.
class PopupTest : public ::testing::Test
{
protected:
    FixedScreen* screen = nullptr;

    void SetUp() override
    {
        auto fixed = std::make_unique<FixedScreen>();
        screen = fixed.get();
        PopupScreen::install(std::move(fixed));
        AnimateWindow::setPacer([](int) { QCoreApplication::processEvents(); });
        Globals::setLastAlertSlot(0);
    }

    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            delete w;
        }
        flushDeletes();
        PopupScreen::install(nullptr);
        AnimateWindow::setPacer({});
        Globals::setLastAlertSlot(0);
    }

    static void flushDeletes()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the event loop until `done` holds or `ms` pass (as long as a busy machine may take);
    // `flush` also runs deferred deletes.
    static bool waitFor(const std::function<bool()>& done, int ms = 60000, bool flush = true)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (flush) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        return true;
    }

    template <class W>
    static QList<W*> windowsOf()
    {
        QList<W*> found;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* typed = qobject_cast<W*>(w)) {
                found.append(typed);
            }
        }
        return found;
    }
};
