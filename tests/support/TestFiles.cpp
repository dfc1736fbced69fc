/*
 * Reads and replaces whole files; readFile gives the same empty result for an empty and an
 * unreadable file, while writeFile reports failures to Qt Test.
 */
#include "TestFiles.h"

#include <QFile>
#include <QTest>

namespace zuvtest {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

} // namespace zuvtest
