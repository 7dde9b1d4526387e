#include "FolderWriter.h"

#include <QFile>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Closes a descriptor it owns; the folder's own descriptor is borrowed.
class Fd
{
public:
    Fd(int fd, bool owned) : m_fd(fd), m_owned(owned) {}
    ~Fd() { reset(-1, false); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void reset(int fd, bool owned)
    {
        if (m_owned && m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
        m_owned = owned;
    }
    int get() const { return m_fd; }

private:
    int m_fd;
    bool m_owned;
};

bool isPlainName(const QString& part)
{
    return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..") &&
           !part.contains(QLatin1Char('/'));
}

std::optional<struct stat> statAt(int dirFd, const QByteArray& name)
{
    struct stat st
    {};
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return st;
}

// The names in the folder that equal `name` without regard to case, the exact one first.
QList<QByteArray> caseVariants(int dirFd, const QString& name)
{
    QList<QByteArray> found;
    const QByteArray exact = QFile::encodeName(name);
    if (statAt(dirFd, exact)) {
        found.append(exact);
    }
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) {
        return found;
    }
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (entryName != exact && QFile::decodeName(entryName).compare(name, Qt::CaseInsensitive) == 0) {
            found.append(entryName);
        }
    }
    ::closedir(dir);
    return found;
}

// The existing entry that stands for `name`: the exact name, else one differing only by case.
std::optional<QByteArray> existingName(int dirFd, const QString& name)
{
    const QList<QByteArray> variants = caseVariants(dirFd, name);
    if (variants.isEmpty()) {
        return std::nullopt;
    }
    return variants.first();
}

bool writeAll(int fd, QByteArrayView bytes)
{
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// A fresh temporary file beside the target, opened for writing; its name is returned in `name`.
int createTemporary(int dirFd, const QByteArray& target, QByteArray& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = "." + target + "." + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".part";
        const int fd = ::openat(dirFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

} // namespace

FolderWriter::FolderWriter(const QString& folder)
{
    // The folder itself is the caller's: a link to it is fine. Only what lies inside is not followed.
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FolderWriter::~FolderWriter()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

std::optional<QStringList> FolderWriter::splitName(const QString& name)
{
    QString text = name;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (text.startsWith(QLatin1Char('/'))) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c == QLatin1Char(':') || c.unicode() == 0x7F) {
            return std::nullopt;
        }
    }
    QStringList parts;
    for (const QString& part : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) {
            return std::nullopt;
        }
        if (part != QLatin1String(".")) {
            parts.append(part);
        }
    }
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    return parts;
}

bool FolderWriter::canWrite(const QStringList& parts) const
{
    if (m_fd < 0 || parts.isEmpty()) {
        return false;
    }
    Fd dir(m_fd, false);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (!isPlainName(parts[i])) {
            return false;
        }
        const std::optional<QByteArray> name = existingName(dir.get(), parts[i]);
        if (!name) {
            return isPlainName(parts.last()); // the rest will be made
        }
        const std::optional<struct stat> st = statAt(dir.get(), *name);
        if (st && S_ISLNK(st->st_mode)) {
            return isPlainName(parts.last()); // the link will be replaced by a folder
        }
        if (!st || !S_ISDIR(st->st_mode)) {
            return false;
        }
        const int next = ::openat(dir.get(), name->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            return false;
        }
        dir.reset(next, true);
    }
    if (!isPlainName(parts.last())) {
        return false;
    }
    for (const QByteArray& variant : caseVariants(dir.get(), parts.last())) {
        const std::optional<struct stat> st = statAt(dir.get(), variant);
        if (st && S_ISDIR(st->st_mode)) {
            return false;
        }
    }
    return true;
}

QString FolderWriter::pathOf(const QStringList& parts) const
{
    QStringList path;
    Fd dir(m_fd, false);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<QByteArray> existing =
            i + 1 < parts.size() && dir.get() >= 0 ? existingName(dir.get(), parts[i]) : std::nullopt;
        if (!existing) {
            path.append(parts[i]);
            dir.reset(-1, false);
            continue;
        }
        path.append(QFile::decodeName(*existing));
        dir.reset(::openat(dir.get(), existing->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), true);
    }
    return path.join(QLatin1Char('/'));
}

bool FolderWriter::write(const QStringList& parts, QByteArrayView bytes, Permissions permissions)
{
    if (!canWrite(parts)) {
        return false;
    }
    Fd dir(m_fd, false);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        QByteArray name = QFile::encodeName(parts[i]);
        if (const std::optional<QByteArray> existing = existingName(dir.get(), parts[i])) {
            name = *existing;
            const std::optional<struct stat> st = statAt(dir.get(), name);
            if (st && S_ISLNK(st->st_mode) && ::unlinkat(dir.get(), name.constData(), 0) != 0) {
                return false;
            }
        }
        if (::mkdirat(dir.get(), name.constData(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
        const int next = ::openat(dir.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            return false;
        }
        dir.reset(next, true);
    }

    const QByteArray target = QFile::encodeName(parts.last());
    const QList<QByteArray> variants = caseVariants(dir.get(), parts.last());
    QByteArray temporary;
    const int fd = createTemporary(dir.get(), target, temporary);
    if (fd < 0) {
        return false;
    }
    // A replaced file keeps its permissions (a program stays executable); a new one has the usual.
    std::optional<mode_t> mode;
    for (const QByteArray& variant : variants) {
        const std::optional<struct stat> st = statAt(dir.get(), variant);
        if (st && S_ISREG(st->st_mode)) {
            mode = st->st_mode & 07777;
            break;
        }
    }
    if (permissions == Permissions::Runnable) {
        struct stat st
        {};
        const mode_t base = mode ? *mode : (::fstat(fd, &st) == 0 ? st.st_mode & 07777 : 0644);
        mode = base | (base & 0444) >> 2;
    }
    if (mode) {
        ::fchmod(fd, *mode);
    }
    const bool written = writeAll(fd, bytes);
    const bool closed = ::close(fd) == 0;
    // rename() replaces a link at the target itself, never what it points to.
    if (!written || !closed || ::renameat(dir.get(), temporary.constData(), dir.get(), target.constData()) != 0) {
        ::unlinkat(dir.get(), temporary.constData(), 0);
        return false;
    }
    for (const QByteArray& variant : variants) {
        if (variant != target) {
            ::unlinkat(dir.get(), variant.constData(), 0);
        }
    }
    return true;
}
