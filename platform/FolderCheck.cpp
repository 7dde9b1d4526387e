/*
 * Checks, before Qt is set up, whether the running program's folder can serve as the root of its
 * paths. ownProgram reads the program's path from the /proc/self/exe link, and unusable judges its
 * folder: too long to read, not valid UTF-8, or too long to leave room for a file name. shown
 * makes any bytes printable for these messages.
 */
#include "FolderCheck.h"

#include <QFile>

#include <cerrno>
#include <climits>

#include <unistd.h>

namespace FolderCheck {

QByteArray ownProgram(bool* TooLong)
{
    if (TooLong) {
        *TooLong = false;
    }
    QByteArray path(PATH_MAX, Qt::Uninitialized);
    // readlink adds no terminating zero and cuts off silently, so a length that fills the whole
    // buffer is treated as unreadable.
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), size_t(path.size()));
    if (length < 0 && errno == ENAMETOOLONG && TooLong) {
        *TooLong = true;
    }
    if (length <= 0 || length >= path.size()) {
        return {};
    }
    path.truncate(length);
    return path;
}

QString unusable(const QByteArray& Program, bool TooLong, const QByteArray& Started)
{
    if (TooLong) {
        return QStringLiteral("the program folder cannot be used: its path is longer than the system can name "
                              "(started as \"%1\")")
            .arg(shown(Started));
    }
    const qsizetype slash = Program.lastIndexOf('/');
    if (slash < 0) {
        return {}; // not known: the system did not say, and Qt finds the folder its own way
    }
    // A program at "/prog" has "/" as its folder, not an empty string.
    const QByteArray folder = slash == 0 ? QByteArrayLiteral("/") : Program.left(slash);
    const QString named = QStringLiteral("the program folder \"%1\" cannot be used: ").arg(shown(folder));
    // Qt keeps file names as text: bytes that are not UTF-8 come back as other bytes.
    if (QFile::encodeName(QFile::decodeName(folder)) != folder) {
        return named + QStringLiteral("its path is not UTF-8");
    }
    // LongestFolder works out to 4096 - 1 - 255 - 1 = 3839 bytes.
    if (folder.size() > LongestFolder) {
        return named + QStringLiteral("its path is %1 bytes long, more than the %2 that leave room for the files in it")
                           .arg(folder.size())
                           .arg(LongestFolder);
    }
    return {};
}

QString shown(const QByteArray& Bytes)
{
    QString text;
    for (const char c : Bytes) {
        const auto byte = uchar(c);
        // The backslash is escaped too, so every "\x" in the result comes from an escape; a
        // newline byte, for example, becomes "\x0a".
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            text += QLatin1Char(c);
        } else {
            text += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
        }
    }
    return text;
}

} // namespace FolderCheck
