#include "FileBelow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <vector>

namespace {

// Folders are opened for the walk only: a folder that may be searched but not listed is fine.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

bool sameFile(int fd, const struct stat& other)
{
    struct stat st
    {};
    return ::fstat(fd, &st) == 0 && st.st_dev == other.st_dev && st.st_ino == other.st_ino;
}

std::vector<std::string_view> partsOf(std::string_view path)
{
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return parts;
}

} // namespace

FileBelow::FileBelow(const char* folder, const char* path)
{
    struct stat top
    {};
    const int topFd = ::open(folder, kFolderFlags);
    const bool topKnown = topFd >= 0 && ::fstat(topFd, &top) == 0;
    if (topFd >= 0) {
        ::close(topFd);
    }
    const std::string_view text(path);
    if (!topKnown || text.empty() || text.back() == '/') {
        return;
    }
    const std::vector<std::string_view> parts = partsOf(text);
    if (parts.empty() || parts.back() == "..") {
        return;
    }

    int dir = ::open(text.front() == '/' ? "/" : ".", kFolderFlags);
    bool below = dir >= 0 && sameFile(dir, top);
    for (std::size_t i = 0; dir >= 0 && i + 1 < parts.size(); ++i) {
        // Up to the folder the path is taken as it reads; from there on nothing is followed,
        // and nothing leads back out.
        int next = -1;
        if (!below || parts[i] != "..") {
            const std::string name(parts[i]);
            next = ::openat(dir, name.c_str(), kFolderFlags | (below ? O_NOFOLLOW : 0));
        }
        ::close(dir);
        dir = next;
        below = below || (dir >= 0 && sameFile(dir, top));
    }
    if (dir < 0 || !below) {
        if (dir >= 0) {
            ::close(dir);
        }
        return;
    }
    // Not blocking: a pipe in the file's place must not hold up whoever looks at it.
    const std::string name(parts.back());
    const int file = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st
    {};
    if (file < 0 || ::fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (file >= 0) {
            ::close(file);
        }
        ::close(dir);
        return;
    }
    m_folder = dir;
    m_file = file;
    m_name = name;
}

FileBelow::~FileBelow()
{
    if (m_file >= 0) {
        ::close(m_file);
    }
    if (m_folder >= 0) {
        ::close(m_folder);
    }
}
