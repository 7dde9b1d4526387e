#pragma once

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A unix socket that takes connections, where a Wayland compositor would listen.
class ListeningSocket
{
public:
    explicit ListeningSocket(const QByteArray& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path.constData();
        EXPECT_EQ(::listen(m_fd, 4), 0);
    }
    ~ListeningSocket() { ::close(m_fd); }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    // Whether this machine's Qt has a Wayland platform plug-in of its own: then Qt would take a
    // socket that only listens for a compositor.
    static bool qtHasWayland()
    {
        return !QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms")
                    .entryList({"*wayland*"}, QDir::Files)
                    .isEmpty();
    }

private:
    int m_fd = -1;
};
