#pragma once

#include "XDisplay.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// A window manager the test starts on its X display, with its settings in a folder of the test's,
// and the X server's own keyboard and pointer driven through xdotool.
class WindowManager
{
public:
    explicit WindowManager(const XDisplay& x) : m_x(x) {}
    ~WindowManager() { stop(); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // The name the running window manager gives itself; empty without one.
    QString name() const
    {
        const QList<quint32> check = m_x.values(rootWindow(), "_NET_SUPPORTING_WM_CHECK");
        return check.isEmpty() ? QString() : m_x.name(check.first());
    }

    // Starts openbox and waits until it holds the display. scripts/setup installs it: a missing one
    // fails the test, since a skip would pass unseen.
    void startOpenbox()
    {
        const QString program = QStandardPaths::findExecutable("openbox");
        ASSERT_FALSE(program.isEmpty()) << "scripts/setup installs openbox";
        ASSERT_TRUE(m_home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            env.insert(variable, m_home.path());
        }
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(program, {"--sm-disable"});
        ASSERT_TRUE(m_process.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return name() == "Openbox"; }, 10000))
            << "openbox took the display: " << name().toStdString();
        QTest::qWait(200);
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) {
            return;
        }
        m_process.terminate();
        m_process.waitForFinished(10000);
        (void)QTest::qWaitFor([&] { return name().isEmpty(); }, 5000);
        // Qt reads what the window manager supports as it changes.
        QTest::qWait(200);
    }

    // Runs xdotool against the display, the test's event loop running meanwhile.
    static void xdotool(const QStringList& args)
    {
        QProcess tool;
        tool.start("xdotool", args);
        ASSERT_TRUE(tool.waitForStarted(5000)) << "scripts/setup installs xdotool";
        ASSERT_TRUE(QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; }, 10000));
        ASSERT_EQ(tool.exitCode(), 0) << args.join(' ').toStdString();
    }
    static void type(const QString& text) { xdotool({"type", "--delay", "30", text}); }
    static void key(const char* name) { xdotool({"key", name}); }

private:
    xcb_window_t rootWindow() const { return xcb_setup_roots_iterator(xcb_get_setup(m_x.connection())).data->root; }

    const XDisplay& m_x;
    QProcess m_process;
    QTemporaryDir m_home;
};
