#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>

// A program run from a copy in a folder of an odd path: levels of folders below a base, each of one
// name (any bytes), reached one level at a time from a shell, as a path longer than the system
// names can only be reached (by bash: dash changes folder by the whole path). The levels go again
// afterwards.
namespace OddFolder {

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
    QList<QByteArray> left; // the names in the folder after the run, sorted
};

// The folder's path as bytes: Base, then "/" and the name, Depth times.
inline QByteArray path(const QString& Base, const QByteArray& Name, int Depth)
{
    QByteArray path = Base.toLocal8Bit();
    for (int i = 0; i < Depth; ++i) {
        path += '/' + Name;
    }
    return path;
}

// Copies Program into the folder as As, writes Ini into its desktop.ini when not empty, runs it
// there as "./As" with Arguments and lists what the folder then holds.
inline Run run(const QString& Base, const QByteArray& Name, int Depth, const QString& Program, const QString& As,
               const QByteArray& Ini, const QStringList& Arguments, const QProcessEnvironment& Environment)
{
    const QString script = QStringLiteral(R"(
set -e
cd "$1"; name=$(printf "$2"); top=$name; depth=$3; program=$4; as=$5; ini=$6; shift 6
trap 'cd "$OLDTOP" && rm -rf -- "$top"' EXIT
OLDTOP=$(pwd)
i=0; while [ "$i" -lt "$depth" ]; do mkdir -- "$name"; cd -- "$name"; i=$((i + 1)); done
cp -- "$program" "./$as"
if [ -n "$ini" ]; then printf '%s' "$ini" >desktop.ini; fi
set +e
"./$as" "$@"; status=$?
printf '\n--- %d\n' "$status"; ls -A
)");
    QByteArray format; // every byte as printf's octal escape
    for (const char c : Name) {
        format += '\\' + QByteArray::number(uchar(c), 8).rightJustified(3, '0');
    }
    QProcess shell;
    shell.setProcessEnvironment(Environment);
    shell.start(QStringLiteral("/bin/bash"),
                QStringList{QStringLiteral("-c"), script, QStringLiteral("bash"), Base, QString::fromLatin1(format),
                            QString::number(Depth), Program, As, QString::fromUtf8(Ini)} +
                    Arguments);
    Run result;
    EXPECT_TRUE(shell.waitForFinished(120000)) << Program.toStdString();
    EXPECT_EQ(shell.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(shell.exitCode(), 0) << "the folder is made and removed again\n"
                                   << shell.readAllStandardError().toStdString();
    const QByteArray out = shell.readAllStandardOutput();
    const qsizetype marker = out.lastIndexOf("\n--- ");
    EXPECT_GE(marker, 0) << out.toStdString();
    if (marker < 0) {
        return result;
    }
    result.out = out.left(marker);
    const QByteArray tail = out.mid(marker + 5);
    const qsizetype end = tail.indexOf('\n');
    result.status = tail.left(end).toInt();
    result.left = tail.mid(end + 1).split('\n');
    result.left.removeAll(QByteArray());
    std::sort(result.left.begin(), result.left.end());
    // A sanitizer build's runtime says, too, that it cannot read the program's name.
    for (const QByteArray& line : shell.readAllStandardError().split('\n')) {
        if (!line.isEmpty() && !(line.startsWith("==") && line.contains("reading executable name failed"))) {
            result.err += line + '\n';
        }
    }
    return result;
}

} // namespace OddFolder
