#include "SetAsideFile.h"

#include <QDateTime>
#include <QFile>

// Names are fixed to the second, so further copies within one second take suffixes 2 to 100,
// giving 100 candidates in all.
QString SetAsideFile::freeName(const QString& path)
{
    const QString base = path + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::exists(base))
        return base;
    for (int n = 2; n <= 100; ++n) {
        const QString name = base + QLatin1Char('-') + QString::number(n);
        if (!QFile::exists(name))
            return name;
    }
    return QString();
}

QString SetAsideFile::keepCopy(const QString& path)
{
    const QString name = freeName(path);
    // QFile::copy refuses to overwrite, so a name taken since the check makes this fail instead of
    // replacing a file.
    if (name.isEmpty() || !QFile::copy(path, name))
        return QString();
    if (!QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner)) {
        QFile::remove(name);
        return QString();
    }
    return name;
}
