/*
 * Sends each message down two paths: first to the log kit, which filters by level, then as a
 * screen line into a bounded in-memory list and out through newLog. The facade is built on the
 * first call to instance(), and its constructor sets the kit's threshold. The level methods differ
 * only in the level they pass to write(). File and stderr output begin only once setDestination()
 * has run; the screen list needs no such setup.
 */
#include "Log.h"

#include "CallOnce.h"
#include "platform/LogKit.h"

#include <QDateTime>
#include <QMutexLocker>

#include <memory>

namespace {

std::unique_ptr<Log>& ownedInstance()
{
    static std::unique_ptr<Log> facade;
    return facade;
}

QAtomicInt instanceFlag;

constexpr qint64 rotationSize = 1048576;
constexpr int oldFilesAsked = 50;

} // namespace

Log* Log::instance()
{
    callOnce(&Log::createInstance, instanceFlag);
    return ownedInstance().get();
}

void Log::createInstance()
{
    // The comparison guards reset(): handing a unique_ptr the pointer it already owns would delete
    // the object in use. Replacing an earlier facade destroys it, so pointers from instance()
    // would dangle; callers should go through instance().
    auto* facade = new Log();
    if (ownedInstance().get() != facade)
        ownedInstance().reset(facade);
}

Log::Log(QObject* parent) : QObject(parent)
{
    LogKit::Logger::instance().setLoggingLevel(LogKit::Level::Info);
}

Log::~Log() = default;

QStringList Log::logLines() const
{
    QMutexLocker lock(&mutex);
    // The copy is made under the lock and shares its data implicitly, so a later append detaches
    // and leaves the caller's list unchanged.
    return lines;
}

QString Log::screenLine(int level, const QString& in)
{
    const auto kitLevel = static_cast<LogKit::Level>(level);
    const QString tail =
        LogKit::levelName(kitLevel) + QStringLiteral(" :: ") + in + QLatin1Char('\'');
    if (kitLevel == LogKit::Level::Trace || kitLevel == LogKit::Level::Debug ||
        kitLevel == LogKit::Level::Fatal)
        return tail;
    // The clock is read once, so date and time cannot fall on different sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    return now.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("::") +
           now.toString(QStringLiteral("HH:mm")) + QStringLiteral("::") + tail;
}

void Log::write(int level, const QString& in)
{
    // The file line comes first, before the screen line exists.
    LogKit::Logger::instance().write(static_cast<LogKit::Level>(level), in);
    const QString line = screenLine(level, in);
    {
        QMutexLocker lock(&mutex);
        lines.append(line);
        // At 1001 lines the single oldest one is dropped.
        if (lines.size() > maxLogLines)
            lines.erase(lines.begin(), lines.begin() + (lines.size() - maxLogLines));
    }
    // Emitted outside the lock: a direct receiver may log again.
    emit newLog(line);
}

void Log::info(const QString& in)
{
    write(static_cast<int>(LogKit::Level::Info), in);
}

void Log::trace(const QString& in)
{
    write(static_cast<int>(LogKit::Level::Trace), in);
}

void Log::debug(const QString& in)
{
    write(static_cast<int>(LogKit::Level::Debug), in);
}

void Log::warn(const QString& in)
{
    write(static_cast<int>(LogKit::Level::Warn), in);
}

void Log::error(const QString& in)
{
    write(static_cast<int>(LogKit::Level::Error), in);
}

void Log::fatal(const QString& in)
{
    write(static_cast<int>(LogKit::Level::Fatal), in);
}

// Each call adds another pair of destinations and replaces none, so a second call makes every line
// appear twice on stderr. The kit limits the 50 old files asked for to 10.
void Log::setDestination(const QString& path)
{
    auto& logger = LogKit::Logger::instance();
    logger.addDestination(
        std::make_shared<LogKit::FileDestination>(path, true, rotationSize, oldFilesAsked));
    logger.addDestination(std::make_shared<LogKit::DebugOutputDestination>());
}
