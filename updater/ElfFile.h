#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// What an ELF file is, read from its headers without loading it.
class ElfFile
{
public:
    enum class Kind
    {
        NotLoadable, // not ELF, or not for this machine
        Executable,  // a program (position-dependent or PIE)
        Library,
    };

    // Reads the file's program headers and, through its dynamic segment, the symbols the loader
    // can find (those its hash table covers), bounds-checked and without loading the file.
    static ElfFile inspect(const QString& path);
    // The same for a file already open for reading; the descriptor stays open.
    static ElfFile inspect(int fd);

    Kind kind() const { return m_kind; }
    // True when the file defines a function of that name among its dynamic symbols.
    bool exportsFunction(QByteArrayView name) const;

private:
    Kind m_kind = Kind::NotLoadable;
    QList<QByteArray> m_functions;
};
