#pragma once

#include <QByteArray>
#include <QString>

namespace zuvtest {

// The whole file, or nothing when it cannot be read.
QByteArray readFile(const QString& path);
// Replaces the file with these bytes; a test failure when it cannot be written.
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace zuvtest
