#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The registry of our programs: one text file under the user's config folder, shared by the
// ticker, the worker and the updater. Nothing is cached: every read parses the file, every
// write rewrites it in one step under a lock, so each reader sees the latest write. Anything but
// a regular file that can be read in its place (a FIFO, a device) reads as no file, without
// waiting on it, and is never written.
// Key paths are joined with "\" and begin with the root's name ("HKEY_CURRENT_USER\...");
// key and value names match without regard to case.
class RegistryStore
{
public:
    enum Type : quint32
    {
        String = 1, // REG_SZ
        Binary = 3, // REG_BINARY
        DWord = 4,  // REG_DWORD
    };

    struct Value
    {
        QString name;
        quint32 type = 0;
        QByteArray data; // text as UTF-8, a DWORD as 4 little-endian bytes
    };

    explicit RegistryStore(QString fileName = defaultFileName());

    // $XDG_CONFIG_HOME (or ~/.config) + "/oddmark/registry".
    static QString defaultFileName();
    QString fileName() const { return m_fileName; }

    bool keyExists(const QString& key) const;
    // Creates the key and every missing key above it; True when it exists afterwards.
    bool createKey(const QString& key);
    // Names of the direct sub-keys in the order they were made; nothing for a missing key.
    QStringList subKeys(const QString& key) const;
    // The key's values in the order they were first written; nothing for a missing key.
    std::optional<QList<Value>> values(const QString& key) const;
    // Creates the key as needed and writes (or replaces) the value.
    bool setValue(const QString& key, const Value& value);
    bool deleteValue(const QString& key, const QString& name);
    // Deletes a key that has no sub-keys.
    bool deleteKey(const QString& key);

private:
    QString m_fileName;
};
