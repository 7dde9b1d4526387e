#include "DisplayCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QList>
#include <QPluginLoader>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What Qt's platform plug-ins declare they implement.
constexpr char kPlatformPluginIid[] = "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3";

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

// Whether Qt would find a platform plug-in of this name where it looks for one: the folder
// QT_QPA_PLATFORM_PLUGIN_PATH names, and the platforms folder of each plug-in folder (those of
// QT_PLUGIN_PATH, then Qt's own). A plug-in's names are in its metadata, read without loading it.
bool platformPluginInstalled(const QByteArray& name)
{
    QStringList folders;
    if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty()) {
        folders << own;
    }
    const QStringList paths = qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts)
                              << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& path : paths) {
        folders << path + QStringLiteral("/platforms");
    }
    const QString wanted = QString::fromLatin1(name);
    for (const QString& folder : folders) {
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
            if (!QLibrary::isLibrary(file.fileName())) {
                continue;
            }
            const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData();
            if (meta.value(QLatin1String("IID")).toString() != QLatin1String(kPlatformPluginIid)) {
                continue;
            }
            const QJsonArray keys =
                meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
            for (const QJsonValue& key : keys) {
                if (key.toString().compare(wanted, Qt::CaseInsensitive) == 0) {
                    return true;
                }
            }
        }
    }
    return false;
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
            // Without the plug-in Qt cannot use the display, however well it answers.
            if (!platformPluginInstalled(plugin)) {
                tried << named("WAYLAND_DISPLAY", display) +
                             QStringLiteral(", but Qt's %1 plug-in is not installed").arg(QString::fromLatin1(plugin));
                continue;
            }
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
