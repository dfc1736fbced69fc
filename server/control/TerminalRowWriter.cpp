#include "TerminalRowWriter.h"

#include "Database.h"
#include "DbController.h"
#include "Log.h"
#include "Terminal.h"

#include <QMutexLocker>
#include <QSqlQuery>
#include <QStringList>

namespace {

// A write waits this long for the lock before it fails and waits for the lock to be free:
// it bounds how long a shutdown waits for a write already under way.
constexpr int writeWaitMs = 1000;
// While another program holds the lock, it is asked for again this often.
constexpr int lockPollMs = 250;
// The whole of the last try at shutdown.
constexpr int lastTryMs = 1500;
constexpr int maxFailuresWithLockFree = 3;

void setBusyTimeout(int milliseconds)
{
    QSqlQuery(Database::getConnection())
        .exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds));
}

// Whether the write lock can be had within the busy timeout; it is given back at once.
// Silent: the failure that sent us here is logged already.
bool lockIsFree()
{
    QSqlQuery query(Database::getConnection());
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    query.exec(QStringLiteral("ROLLBACK"));
    return true;
}

QString describe(const Terminal* row)
{
    return QStringLiteral("%1 (%2:%3)").arg(row->mac, row->ip, row->port);
}

} // namespace

TerminalRowWriter::TerminalRowWriter(DbController& dbController) : dbController(dbController)
{
    // One thread keeps its catalogue connection open between writes.
    thread.setMaxThreadCount(1);
    thread.setExpiryTimeout(-1);
}

TerminalRowWriter::~TerminalRowWriter()
{
    finish();
}

void TerminalRowWriter::store(const Terminal* record, bool isNew)
{
    // The writer thread must not read the live record.
    Pending next{std::shared_ptr<Terminal>(record->copy()), isNew};
    QMutexLocker locker(&lock);
    if (closing)
        return;
    const auto older = pending.constFind(record);
    if (older != pending.constEnd()) {
        // A row never written stays an insert, with the newest fields.
        next.isNew = next.isNew || older->isNew;
    } else {
        order.append(record);
    }
    pending.insert(record, next);
    if (!running) {
        running = true;
        thread.start([this] { run(); });
    }
    changed.wakeAll();
}

int TerminalRowWriter::pendingCount()
{
    QMutexLocker locker(&lock);
    return pending.size();
}

void TerminalRowWriter::waitForStores()
{
    QMutexLocker locker(&lock);
    while (running)
        changed.wait(&lock);
}

void TerminalRowWriter::finish()
{
    {
        QMutexLocker locker(&lock);
        closing = true;
        changed.wakeAll();
        if (!running && !pending.isEmpty()) {
            running = true;
            thread.start([this] { run(); });
        }
    }
    thread.waitForDone();
}

bool TerminalRowWriter::takeNext(const Terminal*& key, Pending& next)
{
    if (order.isEmpty())
        return false;
    key = order.takeFirst();
    next = pending.take(key);
    return true;
}

void TerminalRowWriter::putBack(const Terminal* key, const Pending& failed)
{
    const auto newer = pending.find(key);
    if (newer != pending.end()) {
        newer->isNew = newer->isNew || failed.isNew;
        newer->failuresWithLockFree = failed.failuresWithLockFree;
        return;
    }
    pending.insert(key, failed);
    order.prepend(key);
}

bool TerminalRowWriter::write(const Pending& next)
{
    return next.isNew ? dbController.insertTerminal(next.row.get())
                      : dbController.updateTerminal(next.row.get());
}

void TerminalRowWriter::run()
{
    setBusyTimeout(writeWaitMs);
    QMutexLocker locker(&lock);
    while (!closing) {
        bool lockWasFree = false;
        if (waitingForLock) {
            locker.unlock();
            lockWasFree = lockIsFree();
            locker.relock();
            if (!lockWasFree) {
                changed.wait(&lock, lockPollMs);
                continue;
            }
            waitingForLock = false;
        }
        const Terminal* key = nullptr;
        Pending next;
        if (!takeNext(key, next))
            break;
        locker.unlock();
        const bool written = write(next);
        locker.relock();
        if (written)
            continue;
        // Failing again with the lock free is no lock: after a few tries the write is given up
        // (each failure is logged).
        next.failuresWithLockFree += lockWasFree ? 1 : 0;
        if (next.failuresWithLockFree < maxFailuresWithLockFree)
            putBack(key, next);
        waitingForLock = true;
    }
    if (closing) {
        locker.unlock();
        writeWhatIsLeft();
        locker.relock();
    }
    running = false;
    changed.wakeAll();
}

// One bounded try: the lock within lastTryMs, then each row once; after a failure the rest
// would only wait for the same lock.
void TerminalRowWriter::writeWhatIsLeft()
{
    QList<Pending> left;
    {
        QMutexLocker locker(&lock);
        const Terminal* key = nullptr;
        Pending next;
        while (takeNext(key, next))
            left.append(next);
    }
    if (left.isEmpty())
        return;
    setBusyTimeout(lastTryMs);
    bool failed = !lockIsFree();
    setBusyTimeout(writeWaitMs);
    QStringList lost;
    for (const Pending& next : qAsConst(left)) {
        if (!failed && !write(next))
            failed = true;
        if (failed)
            lost.append(describe(next.row.get()));
    }
    if (!lost.isEmpty())
        Log::instance()->error(
            QStringLiteral("Terminais nao gravados no banco de dados ao encerrar: %1")
                .arg(lost.join(QStringLiteral(", "))));
}
