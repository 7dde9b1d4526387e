/*
 * File helpers for tests: paths under the folder named by ODDMARK_TEST_DATA, and whole-file reads
 * and writes that add a non-fatal gtest failure when a file cannot be opened or fully written.
 */
#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace TestSupport {

QString dataPath(const QString& name)
{
    return qEnvironmentVariable("ODDMARK_TEST_DATA") + QLatin1Char('/') + name;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        // The test goes on with empty bytes.
        return {};
    }
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
    }
}

} // namespace TestSupport
