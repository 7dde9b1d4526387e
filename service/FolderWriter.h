#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Writes files below one folder by relative paths of plain names, never leaving the folder:
// nothing inside it is followed, so a symbolic link where a file or a folder goes is replaced.
// A name that differs from an existing one only by case stands for that folder or file (the file
// keeps its name on disk), as on the system the packages are made for. Each file is written to a temporary file and
// renamed over the old one, so a failure leaves the old file whole. Each folder is listed once and
// the listing kept current with what the writer changes, so case variants cost no listing per file.
class FolderWriter
{
public:
    explicit FolderWriter(const QString& folder);
    ~FolderWriter();
    FolderWriter(const FolderWriter&) = delete;
    FolderWriter& operator=(const FolderWriter&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // Whether write() can place a file there, judged without changing anything: no real folder
    // stands where the file goes and no file where one of its folders goes.
    bool canWrite(const QStringList& parts) const;
    // What a replaced file keeps: its permissions, or those with the run permission wherever it
    // is readable (a new file starts from the usual ones).
    enum class Permissions
    {
        Keep,
        Runnable
    };
    // Makes the missing folders and writes the file; False when anything failed. The file is not
    // synced to disk. Not while files are staged.
    bool write(const QStringList& parts, QByteArrayView bytes, Permissions permissions = Permissions::Keep);

    // Many files made durable together: stage() makes the missing folders and writes each file
    // under a temporary name beside its place (its disk write already started); place() then
    // syncs every staged file once, all before the first rename, and renames them over their
    // places in the order staged, then calls `placed(i)` for each in that order. A failed sync
    // places nothing; a failed rename puts the files already placed back as they were (the old
    // file, or none), so the folder holds the old set or the new one. Staged files not placed
    // are removed, at the latest by the destructor.
    bool stage(const QStringList& parts, QByteArrayView bytes, Permissions permissions = Permissions::Keep);
    bool place(const std::function<void(qsizetype index)>& placed = {});
    // The relative path write() writes to: existing folders and an existing file under their own
    // names (in any case), a new file under its given name.
    QString pathOf(const QStringList& parts) const;

    // Whether a name is one of the temporary files this writer makes ("." name "." number ".part").
    static bool isTemporaryName(const QByteArray& name);
    // Removes the temporary files a writer that was stopped left in the folder and below it; the
    // number removed. Links are not followed.
    static int removeTemporaries(const QString& folder);
    // Tests: asked before each rename that puts a staged file in place; false makes it fail.
    static void setRenameCheck(std::function<bool()> check);

    // A served name as plain names: "\" and "/" separate, "." parts are dropped. None when it is
    // empty or could mean anything but a path inside the folder: absolute, "..", a ":" (a drive,
    // a stream, or a Qt resource path) or a control character.
    static std::optional<QStringList> splitName(const QString& name);

private:
    // A folder's entries grouped by their case-folded names, in listing order.
    struct Listing
    {
        bool complete = false; // false when the folder could not be listed
        QHash<QString, QList<QByteArray>> byFold;
    };
    // A folder below ours by the names of the folders on the way, as they are on disk.
    using Path = QList<QByteArray>;
    struct Staged
    {
        Path folder;
        QString name; // as given
        QByteArray temporary;
        QByteArray target;
        int fd = -1; // open until synced
    };

    // The folder's listing, read on first use. `dirFd` is the folder at `path`.
    const Listing& listing(const Path& path, int dirFd) const;
    // The names in the folder equal to `name` without regard to case, the exact one first.
    QList<QByteArray> caseVariants(const Path& path, int dirFd, const QString& name) const;
    std::optional<QByteArray> existingName(const Path& path, int dirFd, const QString& name) const;
    void noteAdded(const Path& path, const QByteArray& name);
    void noteRemoved(const Path& path, const QByteArray& name);
    // Opens the folder at `path` again, nothing followed; -1 when it is not there any more.
    int reopen(const Path& path) const;
    bool placeStaged(bool sync, const std::function<void(qsizetype index)>& placed);
    // Gives the file at `target`, if any, a second name (`backup`) to put it back from; `moved`
    // when it had to be moved there instead. False when that failed.
    static bool keepAside(int dirFd, const QByteArray& target, QByteArray& backup, bool& moved);
    static int removeTemporariesIn(int dirFd, int depth, int& budget);
    // Syncs and closes every staged file still open; false when any sync failed.
    bool syncStaged();
    // Removes the temporaries of the staged files from `from` on, and forgets all staged files.
    void discardStaged(std::size_t from);

    int m_fd = -1;
    mutable QHash<QByteArray, Listing> m_listings; // by the folder's path joined with "/"
    std::vector<Staged> m_staged;
    int m_openStaged = 0;
};
