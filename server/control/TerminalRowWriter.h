#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <memory>

class DbController;
class Terminal;

// Writes the terminal rows of the controller on a thread of its own, in the order they were
// made, so that answers never wait for the catalogue's write lock. Only the newest write of
// each terminal waits: the queue is bounded by the terminals. A write that fails (another
// program holds the write lock) is tried again once the lock is free, as an insert when the
// row was never written.
class TerminalRowWriter
{
public:
    explicit TerminalRowWriter(DbController& dbController);
    ~TerminalRowWriter();
    TerminalRowWriter(const TerminalRowWriter&) = delete;
    TerminalRowWriter& operator=(const TerminalRowWriter&) = delete;

    // A copy of the record is written; record names the terminal.
    void store(const Terminal* record, bool isNew);
    // Until every write handed over is done (or given up at finish).
    void waitForStores();
    int pendingCount();
    // At shutdown: the writes still pending get one try of bounded length; those that do not
    // make it are logged as errors with their terminals. Nothing is written afterwards.
    void finish();

private:
    struct Pending
    {
        std::shared_ptr<Terminal> row;
        bool isNew = false;
        int failuresWithLockFree = 0;
    };

    void run();
    bool takeNext(const Terminal*& key, Pending& next);
    void putBack(const Terminal* key, const Pending& failed);
    bool write(const Pending& pending);
    void writeWhatIsLeft();

    DbController& dbController;
    QMutex lock;
    QWaitCondition changed;
    QHash<const Terminal*, Pending> pending;
    QList<const Terminal*> order;
    bool running = false;
    bool closing = false;
    bool waitingForLock = false;
    QThreadPool thread;
};
