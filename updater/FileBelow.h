#pragma once

#include <string>

// A file below a folder, opened without following a link anywhere below that folder: not at a
// folder on the way, not in the file's own place. The folder itself is the caller's and may be
// reached any way, and so may the path up to it. Plain C++: the registration helper uses it too.
class FileBelow
{
public:
    // `path` (absolute, or relative to the current folder) must lead into `folder` and on to a
    // file below it; nothing is open when it does not, or when a link or ".." is met below it.
    FileBelow(const char* folder, const char* path);
    ~FileBelow();
    FileBelow(const FileBelow&) = delete;
    FileBelow& operator=(const FileBelow&) = delete;

    bool isOpen() const { return m_file >= 0; }
    // The folder that holds the file (an O_PATH descriptor), the file open for reading, and its name there.
    int folderFd() const { return m_folder; }
    int fileFd() const { return m_file; }
    const std::string& name() const { return m_name; }

private:
    int m_folder = -1;
    int m_file = -1;
    std::string m_name;
};
