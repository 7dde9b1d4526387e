#pragma once

#include <QByteArray>
#include <QString>

namespace TestSupport {

// Path of a file under tests/data.
QString dataPath(const QString& name);
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace TestSupport
