/*
 * Filters messages by level, formats each accepted one once and passes the same text to every
 * registered destination. The threshold is atomic and read without the lock; the mutex guards the
 * destination list and also serialises the writes. The file destination counts bytes as it writes
 * and rotates its files before the line that would pass the limit.
 */
#include "LogKit.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>

#include <cstdio>

namespace LogKit {

QString levelName(Level level)
{
    switch (level) {
    case Level::Trace:
        return QStringLiteral("TRACE");
    case Level::Debug:
        return QStringLiteral("DEBUG");
    case Level::Info:
        return QStringLiteral("INFO");
    case Level::Warn:
        return QStringLiteral("WARN");
    case Level::Error:
        return QStringLiteral("ERROR");
    case Level::Fatal:
        return QStringLiteral("FATAL");
    }
    // Reached only by a value outside the enum, which callers can produce by casting an int; such
    // a line has no level name.
    return QString();
}

QString formatLine(Level level, const QDateTime& when, const QString& message)
{
    QString quoted;
    // The quoted form escapes line breaks, so a message of several lines still takes one line in
    // the log. The temporary QDebug has finished writing to the string by the end of this
    // statement.
    QDebug(&quoted).nospace() << message;
    return levelName(level).rightJustified(5, QLatin1Char(' ')) + QLatin1Char(' ') +
           when.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")) + QLatin1Char(' ') + quoted +
           QLatin1Char(' ');
}

Destination::~Destination() = default;

Logger& Logger::instance()
{
    static Logger logger;
    return logger;
}

void Logger::setLoggingLevel(Level level)
{
    threshold.storeRelease(static_cast<int>(level));
}

Level Logger::loggingLevel() const
{
    return static_cast<Level>(threshold.loadAcquire());
}

void Logger::addDestination(const DestinationPtr& destination)
{
    QMutexLocker lock(&mutex);
    destinations.push_back(destination);
}

void Logger::removeDestination(const DestinationPtr& destination)
{
    QMutexLocker lock(&mutex);
    for (auto it = destinations.begin(); it != destinations.end(); ++it) {
        if (*it == destination) {
            // Erasing invalidates the iterator, hence the immediate return. Only the first match
            // goes, so a destination added twice must be removed twice.
            destinations.erase(it);
            return;
        }
    }
}

void Logger::removeAllDestinations()
{
    QMutexLocker lock(&mutex);
    destinations.clear();
}

void Logger::write(Level level, const QString& message)
{
    if (static_cast<int>(level) < threshold.loadAcquire())
        return;
    const QString line = formatLine(level, QDateTime::currentDateTime(), message);
    // The lock is held during the writes, so lines never interleave. The mutex is not recursive: a
    // destination that logs through this logger would deadlock.
    QMutexLocker lock(&mutex);
    for (const auto& destination : destinations)
        destination->write(line);
}

// The number of old files is limited to 0 to 10, so 50 becomes 10 and a negative number becomes 0,
// which keeps none.
FileDestination::FileDestination(const QString& path, bool rotate, qint64 maxSize, int oldFiles)
    : file(path), rotate(rotate), maxSize(maxSize), oldFiles(qBound(0, oldFiles, maxOldFilesKept))
{
    open();
}

FileDestination::~FileDestination() = default;

bool FileDestination::open()
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        std::fprintf(stderr, "Log kit: cannot open log file %s: %s\n", qPrintable(file.fileName()),
                     qPrintable(file.errorString()));
        return false;
    }
    // Appending continues an existing file, so its size counts: one of 1000000 bytes with a limit
    // of 1048576 has 48576 left before rotation.
    currentSize = file.size();
    return true;
}

void FileDestination::rotateFiles()
{
    file.close();
    const QString base = file.fileName();
    if (oldFiles > 0) {
        QFile::remove(base + QLatin1Char('.') + QString::number(oldFiles));
        // Works from the highest number down because QFile::rename does not overwrite. With
        // oldFiles 3, .3 is deleted, .2 becomes .3, .1 becomes .2 and the current file becomes .1.
        for (int n = oldFiles - 1; n >= 1; --n) {
            const QString from = base + QLatin1Char('.') + QString::number(n);
            if (QFile::exists(from))
                QFile::rename(from, base + QLatin1Char('.') + QString::number(n + 1));
        }
        QFile::rename(base, base + QStringLiteral(".1"));
    } else {
        QFile::remove(base);
    }
    open();
}

void FileDestination::write(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    if (rotate) {
        currentSize += bytes.size();
        if (currentSize > maxSize)
            rotateFiles(); // the count restarts at the new file's size
    }
    // After a failed open the line is dropped for this destination only; the others still receive
    // it.
    if (!file.isOpen())
        return;
    file.write(bytes);
    file.write("\n");
    file.flush();
}

void DebugOutputDestination::write(const QString& line)
{
    const QByteArray bytes = line.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}

} // namespace LogKit
