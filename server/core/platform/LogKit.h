#pragma once

#include <QAtomicInt>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QString>

#include <memory>
#include <vector>

// Our small log kit: one process-wide logger with a level threshold that hands each
// formatted line to its destinations under one lock.
namespace LogKit {

enum class Level { Trace = 0, Debug = 1, Info = 2, Warn = 3, Error = 4, Fatal = 5 };

// "TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL".
QString levelName(Level level);

// The line every destination receives: level right-aligned in five columns, the time
// as yyyy-MM-ddThh:mm:ss.zzz, the message in Qt's quoted debug form and one blank.
QString formatLine(Level level, const QDateTime& when, const QString& message);

class Destination
{
public:
    virtual ~Destination();
    virtual void write(const QString& line) = 0;
};
using DestinationPtr = std::shared_ptr<Destination>;

class Logger
{
public:
    static Logger& instance();

    void setLoggingLevel(Level level);
    Level loggingLevel() const;
    void addDestination(const DestinationPtr& destination);
    void removeDestination(const DestinationPtr& destination);
    void removeAllDestinations();
    // Formats one line and writes it to every destination before returning,
    // provided the threshold is not above `level`.
    void write(Level level, const QString& message);

private:
    Logger() = default;

    QAtomicInt threshold{static_cast<int>(Level::Info)};
    QMutex mutex;
    std::vector<DestinationPtr> destinations;
};

// Appends UTF-8 lines to a file, flushed per line; past `maxSize` bytes the file moves
// to path.1, older ones up by one, keeping at most 10 of them.
class FileDestination : public Destination
{
public:
    static constexpr int maxOldFilesKept = 10;

    FileDestination(const QString& path, bool rotate, qint64 maxSize, int oldFiles);
    ~FileDestination() override;
    void write(const QString& line) override;

private:
    bool open();
    void rotateFiles();

    QFile file;
    bool rotate;
    qint64 maxSize;
    int oldFiles;
    qint64 currentSize = 0;
};

// Debugger output: on Linux the same line to standard error.
class DebugOutputDestination : public Destination
{
public:
    void write(const QString& line) override;
};

} // namespace LogKit
