#include "DisplayCheck.h"
#include "ListeningSocket.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

enum class Plugin
{
    System,       // only what this machine's Qt has
    PluginPath,   // a Wayland plug-in in the platforms folder of QT_PLUGIN_PATH
    PlatformPath, // one in the folder QT_QPA_PLATFORM_PLUGIN_PATH names
};

// A Wayland session without XWayland must not be refused, where Qt has the plug-in to use it;
// what opens nowhere is said.
TEST(DisplayCheck, AcceptsAnyPluginsDisplayThatOpensAndNamesThoseThatDoNot)
{
    // Without a plug-in of its own Qt aborts on a socket that answers.
    const std::string noPlugin =
        ListeningSocket::qtHasWayland()
            ? ""
            : "no display could be opened (DISPLAY is not set; WAYLAND_DISPLAY=wayland-1, but Qt's wayland plug-in "
              "is not installed)";
    const struct
    {
        const char* platforms;
        const char* display;        // DISPLAY, unset when null
        const char* waylandDisplay; // WAYLAND_DISPLAY, unset when null
        const char* sessionType;    // XDG_SESSION_TYPE, unset when null
        const char* listening;      // a socket in XDG_RUNTIME_DIR that takes connections
        Plugin plugin;
        std::string missing;
    } cases[] = {
        {"xcb;wayland", nullptr, "wayland-1", nullptr, "wayland-1", Plugin::PluginPath, ""},
        {"xcb;wayland", nullptr, "wayland-1", nullptr, "wayland-1", Plugin::PlatformPath, ""},
        {"xcb;wayland", nullptr, "wayland-1", nullptr, "wayland-1", Plugin::System, noPlugin},
        {"xcb;wayland", nullptr, "wayland-1", nullptr, nullptr, Plugin::PluginPath,
         "no display could be opened (DISPLAY is not set; WAYLAND_DISPLAY=wayland-1)"},
        {"xcb;wayland", nullptr, "wayland-1", nullptr, "wayland-0", Plugin::PluginPath,
         "no display could be opened (DISPLAY is not set; WAYLAND_DISPLAY=wayland-1)"},
        // Qt's own choice: Wayland only in a Wayland session, where the library finds wayland-0.
        {"", nullptr, nullptr, "wayland", "wayland-0", Plugin::PluginPath, ""},
        {"", nullptr, nullptr, "x11", "wayland-0", Plugin::PluginPath,
         "no display could be opened (DISPLAY is not set)"},
        {"XCB:nomitshm", ":9999", nullptr, nullptr, nullptr, Plugin::System,
         "no display could be opened (DISPLAY=:9999)"},
        {"offscreen", nullptr, nullptr, nullptr, nullptr, Plugin::System, ""},
        {"xcb;offscreen", ":9999", nullptr, nullptr, nullptr, Plugin::System, ""},
    };
    for (const auto& c : cases) {
        QTemporaryDir runtime;
        QTemporaryDir plugins;
        ASSERT_TRUE(runtime.isValid() && plugins.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const auto set = [](const char* name, const QByteArray& value) {
            if (!value.isNull()) {
                qputenv(name, value);
            } else {
                qunsetenv(name);
            }
        };
        set("DISPLAY", c.display);
        set("WAYLAND_DISPLAY", c.waylandDisplay);
        set("XDG_SESSION_TYPE", c.sessionType);
        qunsetenv("WAYLAND_SOCKET");
        const QString platformsFolder = plugins.filePath("platforms");
        ASSERT_TRUE(QDir().mkpath(platformsFolder));
        ASSERT_TRUE(QFile::copy(FAKE_WAYLAND_PLATFORM, platformsFolder + "/libqwayland-generic.so"));
        set("QT_PLUGIN_PATH", c.plugin == Plugin::PluginPath ? QFile::encodeName(plugins.path()) : QByteArray());
        set("QT_QPA_PLATFORM_PLUGIN_PATH",
            c.plugin == Plugin::PlatformPath ? QFile::encodeName(platformsFolder) : QByteArray());
        std::optional<ListeningSocket> listener;
        if (c.listening) {
            listener.emplace(QFile::encodeName(runtime.filePath(QString::fromLatin1(c.listening))));
        }
        EXPECT_EQ(DisplayCheck::unavailable(c.platforms).toStdString(), c.missing)
            << c.platforms << " " << (c.listening ? c.listening : "") << " plug-in " << int(c.plugin);
    }
}

} // namespace
