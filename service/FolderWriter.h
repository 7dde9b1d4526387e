#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// Writes files below one folder by relative paths of plain names, never leaving the folder:
// nothing inside it is followed, so a symbolic link where a file or a folder goes is replaced.
// A name that differs from an existing one only by case stands for that folder or replaces that
// file, as on the system the packages are made for. Each file is written to a temporary file and
// renamed over the old one, so a failure leaves the old file whole.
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
    // Makes the missing folders and writes the file; False when anything failed.
    bool write(const QStringList& parts, QByteArrayView bytes, Permissions permissions = Permissions::Keep);
    // The relative path write() writes to: existing folders under their own names (in any case),
    // the file under its given name.
    QString pathOf(const QStringList& parts) const;

    // A served name as plain names: "\" and "/" separate, "." parts are dropped. None when it is
    // empty or could mean anything but a path inside the folder: absolute, "..", a ":" (a drive,
    // a stream, or a Qt resource path) or a control character.
    static std::optional<QStringList> splitName(const QString& name);

private:
    int m_fd = -1;
};
