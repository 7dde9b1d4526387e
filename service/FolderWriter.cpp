#include "FolderWriter.h"

#include <QFile>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        m_owned = false;
        return fd;
    }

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

// The key under which names meet that QString's case-insensitive compare finds equal: each code
// point case-folded as that compare folds it. A hit is still confirmed by the compare.
QString foldKey(const QString& name)
{
    QString key;
    key.reserve(name.size());
    for (const uint c : name.toUcs4()) {
        const char32_t folded = QChar::toCaseFolded(char32_t(c));
        if (QChar::requiresSurrogates(folded)) {
            key.append(QChar(QChar::highSurrogate(folded)));
            key.append(QChar(QChar::lowSurrogate(folded)));
        } else {
            key.append(QChar(char16_t(folded)));
        }
    }
    return key;
}

QByteArray pathKey(const QList<QByteArray>& path)
{
    return path.join('/');
}

// Files staged and still open before they are synced and closed early: bounded so that a package
// of many files never runs out of descriptors.
constexpr int kMaxOpenStaged = 64;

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

// The name of a temporary file beside the target (a new file, or an old one kept aside).
QByteArray temporaryName(const QByteArray& target)
{
    // 32 bits in base 36: at most 7 digits, as isTemporaryName expects.
    return "." + target + "." + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".part";
}

// Tests: asked before each rename that puts a file in place.
std::function<bool()>& renameCheck()
{
    static std::function<bool()> check;
    return check;
}

// A fresh temporary file beside the target, opened for writing; its name is returned in `name`.
int createTemporary(int dirFd, const QByteArray& target, QByteArray& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName(target);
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
    discardStaged(0);
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

const FolderWriter::Listing& FolderWriter::listing(const Path& path, int dirFd) const
{
    const QByteArray key = pathKey(path);
    if (const auto it = m_listings.constFind(key); it != m_listings.cend()) {
        return *it;
    }
    Listing made;
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir) {
        made.complete = true;
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..") {
                made.byFold[foldKey(QFile::decodeName(name))].append(name);
            }
        }
        ::closedir(dir);
    } else if (listFd >= 0) {
        ::close(listFd);
    }
    return *m_listings.insert(key, made);
}

QList<QByteArray> FolderWriter::caseVariants(const Path& path, int dirFd, const QString& name) const
{
    QList<QByteArray> found;
    const QByteArray exact = QFile::encodeName(name);
    const Listing& folder = listing(path, dirFd);
    if (!folder.complete) {
        if (statAt(dirFd, exact)) {
            found.append(exact);
        }
        return found;
    }
    const auto it = folder.byFold.constFind(foldKey(name));
    if (it == folder.byFold.cend()) {
        return found;
    }
    for (const QByteArray& entry : *it) {
        if (entry == exact) {
            found.prepend(entry);
        } else if (QFile::decodeName(entry).compare(name, Qt::CaseInsensitive) == 0) {
            found.append(entry);
        }
    }
    return found;
}

std::optional<QByteArray> FolderWriter::existingName(const Path& path, int dirFd, const QString& name) const
{
    const QList<QByteArray> variants = caseVariants(path, dirFd, name);
    if (variants.isEmpty()) {
        return std::nullopt;
    }
    return variants.first();
}

void FolderWriter::noteAdded(const Path& path, const QByteArray& name)
{
    const auto it = m_listings.find(pathKey(path));
    if (it != m_listings.end() && it->complete) {
        QList<QByteArray>& names = it->byFold[foldKey(QFile::decodeName(name))];
        if (!names.contains(name)) {
            names.append(name);
        }
    }
}

void FolderWriter::noteRemoved(const Path& path, const QByteArray& name)
{
    const auto it = m_listings.find(pathKey(path));
    if (it != m_listings.end()) {
        const QString key = foldKey(QFile::decodeName(name));
        const auto names = it->byFold.find(key);
        if (names != it->byFold.end()) {
            names->removeAll(name);
            if (names->isEmpty()) {
                it->byFold.erase(names);
            }
        }
    }
}

int FolderWriter::reopen(const Path& path) const
{
    Fd dir(m_fd, false);
    for (const QByteArray& name : path) {
        const int next = ::openat(dir.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            return -1;
        }
        dir.reset(next, true);
    }
    return path.isEmpty() ? ::dup(m_fd) : dir.release();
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
    Path path;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (!isPlainName(parts[i])) {
            return false;
        }
        const std::optional<QByteArray> name = existingName(path, dir.get(), parts[i]);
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
        path.append(*name);
    }
    if (!isPlainName(parts.last())) {
        return false;
    }
    for (const QByteArray& variant : caseVariants(path, dir.get(), parts.last())) {
        const std::optional<struct stat> st = statAt(dir.get(), variant);
        if (st && S_ISDIR(st->st_mode)) {
            return false;
        }
    }
    return true;
}

QString FolderWriter::pathOf(const QStringList& parts) const
{
    QStringList names;
    Fd dir(m_fd, false);
    Path path;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<QByteArray> existing =
            dir.get() >= 0 ? existingName(path, dir.get(), parts[i]) : std::nullopt;
        if (!existing) {
            names.append(parts[i]);
            dir.reset(-1, false);
            continue;
        }
        names.append(QFile::decodeName(*existing));
        if (i + 1 < parts.size()) {
            dir.reset(::openat(dir.get(), existing->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
                      true);
            path.append(*existing);
        }
    }
    return names.join(QLatin1Char('/'));
}

bool FolderWriter::write(const QStringList& parts, QByteArrayView bytes, Permissions permissions)
{
    return m_staged.empty() && stage(parts, bytes, permissions) && placeStaged(false, {});
}

bool FolderWriter::stage(const QStringList& parts, QByteArrayView bytes, Permissions permissions)
{
    if (!canWrite(parts)) {
        return false;
    }
    Fd dir(m_fd, false);
    Path path;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        QByteArray name = QFile::encodeName(parts[i]);
        if (const std::optional<QByteArray> existing = existingName(path, dir.get(), parts[i])) {
            name = *existing;
            const std::optional<struct stat> st = statAt(dir.get(), name);
            if (st && S_ISLNK(st->st_mode)) {
                if (::unlinkat(dir.get(), name.constData(), 0) != 0) {
                    return false;
                }
                noteRemoved(path, name);
            }
        }
        if (::mkdirat(dir.get(), name.constData(), 0777) == 0) {
            noteAdded(path, name);
            Listing empty;
            empty.complete = true;
            m_listings.insert(pathKey(Path(path) << name), empty);
        } else if (errno != EEXIST) {
            return false;
        }
        const int next = ::openat(dir.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            return false;
        }
        dir.reset(next, true);
        path.append(name);
    }

    // A file that differs only in case is replaced under its own name: whoever runs or registers
    // it by that name finds the new content.
    const QList<QByteArray> variants = caseVariants(path, dir.get(), parts.last());
    const QByteArray target = variants.isEmpty() ? QFile::encodeName(parts.last()) : variants.first();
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
    if (!writeAll(fd, bytes)) {
        ::close(fd);
        ::unlinkat(dir.get(), temporary.constData(), 0);
        return false;
    }
    // The disk write starts now, while the next files are written; place() waits for it.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    m_staged.push_back({path, parts.last(), temporary, target, fd});
    return ++m_openStaged < kMaxOpenStaged || syncStaged();
}

bool FolderWriter::place(const std::function<void(qsizetype index)>& placed)
{
    return placeStaged(true, placed);
}

bool FolderWriter::syncStaged()
{
    bool synced = true;
    for (Staged& staged : m_staged) {
        if (staged.fd >= 0) {
            // The data and the size it needs to be read back; the rename is what makes it seen.
            // A file system that cannot sync says so, and is written as it allows.
            if (::fdatasync(staged.fd) != 0 && errno != EINVAL && errno != EOPNOTSUPP) {
                synced = false;
            }
            synced = ::close(staged.fd) == 0 && synced;
            staged.fd = -1;
        }
    }
    m_openStaged = 0;
    return synced;
}

bool FolderWriter::placeStaged(bool sync, const std::function<void(qsizetype index)>& placed)
{
    if (sync) {
        if (!syncStaged()) {
            discardStaged(0);
            return false;
        }
    } else {
        for (Staged& staged : m_staged) {
            if (staged.fd >= 0 && ::close(staged.fd) != 0) {
                staged.fd = -1;
                discardStaged(0);
                return false;
            }
            staged.fd = -1;
        }
        m_openStaged = 0;
    }
    // What each rename replaced, kept until all are done so that a failure can put it back.
    struct Replaced
    {
        QByteArray backup; // empty when nothing stood there
        bool moved = false;
    };
    std::vector<Replaced> replaced;
    replaced.reserve(m_staged.size());
    // Files of one folder are mostly staged one after another: its descriptor is kept meanwhile.
    Fd dir(-1, false);
    Path dirPath;
    bool failed = false;
    for (const Staged& staged : m_staged) {
        if (dir.get() < 0 || dirPath != staged.folder) {
            dir.reset(reopen(staged.folder), true);
            dirPath = staged.folder;
        }
        Replaced undo;
        if (dir.get() < 0 || !keepAside(dir.get(), staged.target, undo.backup, undo.moved)) {
            failed = true;
            break;
        }
        const auto& check = renameCheck();
        // rename() replaces a link at the target itself, never what it points to.
        if ((check && !check()) ||
            ::renameat(dir.get(), staged.temporary.constData(), dir.get(), staged.target.constData()) != 0) {
            if (undo.moved) {
                ::renameat(dir.get(), undo.backup.constData(), dir.get(), staged.target.constData());
            } else if (!undo.backup.isEmpty()) {
                ::unlinkat(dir.get(), undo.backup.constData(), 0);
            }
            failed = true;
            break;
        }
        noteRemoved(staged.folder, staged.temporary);
        noteAdded(staged.folder, staged.target);
        replaced.push_back(std::move(undo));
    }
    if (failed) {
        // The files already placed go back to what they were, the last first: one set or the other.
        for (std::size_t i = replaced.size(); i-- > 0;) {
            const Staged& staged = m_staged[i];
            Fd back(reopen(staged.folder), true);
            if (back.get() < 0) {
                continue;
            }
            if (!replaced[i].backup.isEmpty()) {
                ::renameat(back.get(), replaced[i].backup.constData(), back.get(), staged.target.constData());
            } else if (::unlinkat(back.get(), staged.target.constData(), 0) == 0) {
                noteRemoved(staged.folder, staged.target);
            }
        }
        discardStaged(replaced.size());
        return false;
    }
    // All are in place: the old files and any other case variants of the names go.
    dir.reset(-1, false);
    for (std::size_t i = 0; i < m_staged.size(); ++i) {
        const Staged& staged = m_staged[i];
        if (dir.get() < 0 || dirPath != staged.folder) {
            dir.reset(reopen(staged.folder), true);
            dirPath = staged.folder;
        }
        if (dir.get() < 0) {
            continue;
        }
        if (!replaced[i].backup.isEmpty()) {
            ::unlinkat(dir.get(), replaced[i].backup.constData(), 0);
        }
        for (const QByteArray& variant : caseVariants(staged.folder, dir.get(), staged.name)) {
            if (variant != staged.target && ::unlinkat(dir.get(), variant.constData(), 0) == 0) {
                noteRemoved(staged.folder, variant);
            }
        }
    }
    if (placed) {
        for (std::size_t i = 0; i < m_staged.size(); ++i) {
            placed(qsizetype(i));
        }
    }
    m_staged.clear();
    return true;
}

bool FolderWriter::keepAside(int dirFd, const QByteArray& target, QByteArray& backup, bool& moved)
{
    moved = false;
    backup.clear();
    if (!statAt(dirFd, target)) {
        return errno == ENOENT;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = temporaryName(target);
        // A second name for the old file, so that the target is never missing; a file system
        // without hard links moves the old file aside instead.
        if (::linkat(dirFd, target.constData(), dirFd, name.constData(), 0) == 0) {
            backup = name;
            return true;
        }
        if (errno == EEXIST) {
            continue;
        }
        if (::renameat2(dirFd, target.constData(), dirFd, name.constData(), RENAME_NOREPLACE) == 0) {
            backup = name;
            moved = true;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

void FolderWriter::setRenameCheck(std::function<bool()> check)
{
    renameCheck() = std::move(check);
}

bool FolderWriter::isTemporaryName(const QByteArray& name)
{
    // "." + target + "." + a number in base 36 + ".part"
    constexpr QByteArrayView kSuffix(".part");
    if (!name.startsWith('.') || !name.endsWith(kSuffix)) {
        return false;
    }
    const QByteArray stem = name.chopped(kSuffix.size());
    const qsizetype dot = stem.lastIndexOf('.');
    if (dot < 2 || stem.size() - dot - 1 < 1 || stem.size() - dot - 1 > 7) {
        return false;
    }
    for (const char c : stem.sliced(dot + 1)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) {
            return false;
        }
    }
    return true;
}

int FolderWriter::removeTemporaries(const QString& folder)
{
    const int top = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        return 0;
    }
    int budget = 100000; // entries looked at, whatever the folder holds
    return removeTemporariesIn(top, 0, budget);
}

int FolderWriter::removeTemporariesIn(int dirFd, int depth, int& budget)
{
    // Takes dirFd over. Nothing is followed: a link is looked at as a name, never entered.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    int removed = 0;
    QList<QByteArray> folders;
    while (const dirent* entry = ::readdir(dir)) {
        if (--budget < 0) {
            break;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        const std::optional<struct stat> st = statAt(::dirfd(dir), name);
        if (!st) {
            continue;
        }
        if (S_ISDIR(st->st_mode)) {
            folders.append(name);
        } else if (isTemporaryName(name) && ::unlinkat(::dirfd(dir), name.constData(), 0) == 0) {
            ++removed;
        }
    }
    constexpr int kMaxDepth = 16;
    for (const QByteArray& name : folders) {
        if (depth >= kMaxDepth || budget < 0) {
            break;
        }
        const int next = ::openat(::dirfd(dir), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next >= 0) {
            removed += removeTemporariesIn(next, depth + 1, budget);
        }
    }
    ::closedir(dir);
    return removed;
}

void FolderWriter::discardStaged(std::size_t from)
{
    for (std::size_t i = 0; i < m_staged.size(); ++i) {
        Staged& staged = m_staged[i];
        if (staged.fd >= 0) {
            ::close(staged.fd);
            staged.fd = -1;
        }
        if (i >= from) {
            Fd dir(reopen(staged.folder), true);
            if (dir.get() >= 0) {
                ::unlinkat(dir.get(), staged.temporary.constData(), 0);
            }
        }
    }
    m_staged.clear();
    m_openStaged = 0;
}
