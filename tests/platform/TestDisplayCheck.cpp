#include "DisplayCheck.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A socket that takes connections, where a Wayland compositor would listen.
class Listener
{
public:
    explicit Listener(const QByteArray& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path.constData();
        EXPECT_EQ(::listen(m_fd, 4), 0);
    }
    ~Listener() { ::close(m_fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

private:
    int m_fd = -1;
};

// A Wayland session without XWayland must not be refused; what opens nowhere is said.
TEST(DisplayCheck, AcceptsAnyPluginsDisplayThatOpensAndNamesThoseThatDoNot)
{
    const struct
    {
        const char* platforms;
        const char* display;        // DISPLAY, unset when null
        const char* waylandDisplay; // WAYLAND_DISPLAY, unset when null
        const char* sessionType;    // XDG_SESSION_TYPE, unset when null
        const char* listening;      // a socket in XDG_RUNTIME_DIR that takes connections
        const char* missing;
    } cases[] = {
        {"xcb;wayland", nullptr, "wayland-1", nullptr, "wayland-1", ""},
        {"xcb;wayland", nullptr, "wayland-1", nullptr, nullptr,
         "no display could be opened (DISPLAY is not set; WAYLAND_DISPLAY=wayland-1)"},
        {"xcb;wayland", nullptr, "wayland-1", nullptr, "wayland-0",
         "no display could be opened (DISPLAY is not set; WAYLAND_DISPLAY=wayland-1)"},
        // Qt's own choice: Wayland only in a Wayland session, where the library finds wayland-0.
        {"", nullptr, nullptr, "wayland", "wayland-0", ""},
        {"", nullptr, nullptr, "x11", "wayland-0", "no display could be opened (DISPLAY is not set)"},
        {"XCB:nomitshm", ":9999", nullptr, nullptr, nullptr, "no display could be opened (DISPLAY=:9999)"},
        {"offscreen", nullptr, nullptr, nullptr, nullptr, ""},
        {"xcb;offscreen", ":9999", nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        QTemporaryDir runtime;
        ASSERT_TRUE(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const auto set = [](const char* name, const char* value) {
            if (value) {
                qputenv(name, value);
            } else {
                qunsetenv(name);
            }
        };
        set("DISPLAY", c.display);
        set("WAYLAND_DISPLAY", c.waylandDisplay);
        set("XDG_SESSION_TYPE", c.sessionType);
        qunsetenv("WAYLAND_SOCKET");
        std::optional<Listener> listener;
        if (c.listening) {
            listener.emplace(QFile::encodeName(runtime.filePath(QString::fromLatin1(c.listening))));
        }
        EXPECT_EQ(DisplayCheck::unavailable(c.platforms).toStdString(), c.missing)
            << c.platforms << " " << (c.listening ? c.listening : "");
    }
}

} // namespace
