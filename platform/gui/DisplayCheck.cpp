#include "DisplayCheck.h"

#include <QList>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool xDisplayOpens(const QByteArray& name)
{
    xcb_connection_t* connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
    const bool opens = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opens;
}

// Where the Wayland client library looks: WAYLAND_DISPLAY (wayland-0 when unset), below
// XDG_RUNTIME_DIR unless it is a path.
bool waylandDisplayOpens(const QByteArray& name)
{
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET")) {
        return true; // a connection handed down by whoever started us
    }
    QByteArray path = name.isEmpty() ? QByteArrayLiteral("wayland-0") : name;
    if (!path.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty()) {
            return false;
        }
        path = runtime + '/' + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool opens = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return opens;
}

QString named(const char* variable, const QByteArray& value)
{
    const QString name = QString::fromLatin1(variable);
    return value.isEmpty() ? name + QStringLiteral(" is not set") : name + u'=' + QString::fromLocal8Bit(value);
}

} // namespace

namespace DisplayCheck {

QString unavailable(const QByteArray& Platforms, const QByteArray& XDisplay)
{
    QList<QByteArray> plugins;
    for (const QByteArray& entry : Platforms.split(';')) {
        // "name:option=value,..."; Qt matches the names without regard to case.
        const QByteArray name = entry.split(':').first().trimmed().toLower();
        if (!name.isEmpty()) {
            plugins << name;
        }
    }
    if (plugins.isEmpty()) {
        // Qt's own choice: X11, and Wayland first in a Wayland session.
        plugins << QByteArrayLiteral("xcb");
        if (qgetenv("XDG_SESSION_TYPE") == "wayland") {
            plugins << QByteArrayLiteral("wayland");
        }
    }
    QStringList tried;
    for (const QByteArray& plugin : plugins) {
        if (plugin == "xcb") {
            const QByteArray display = XDisplay.isEmpty() ? qgetenv("DISPLAY") : XDisplay;
            if (xDisplayOpens(display)) {
                return {};
            }
            tried << (XDisplay.isEmpty() ? named("DISPLAY", display)
                                         : QStringLiteral("-display ") + QString::fromLocal8Bit(XDisplay));
        } else if (plugin.startsWith("wayland")) {
            const QByteArray display = qgetenv("WAYLAND_DISPLAY");
            if (waylandDisplayOpens(display)) {
                return {};
            }
            tried << named("WAYLAND_DISPLAY", display);
        } else {
            return {}; // offscreen, a frame buffer, VNC: Qt knows whether it starts
        }
    }
    return QStringLiteral("no display could be opened (%1)").arg(tried.join(QStringLiteral("; ")));
}

} // namespace DisplayCheck
