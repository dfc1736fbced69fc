#include "WriteGate.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

namespace {

// Bounds what a batch waits for writers that take long (a writer stuck on a lock held by
// another program must not stop the import).
const int kLongestYieldMs = 2000;

QMutex gateLock;
QWaitCondition gateChanged;
int batchesRunning = 0;
int writersWaiting = 0;
int writersActive = 0;

} // namespace

WriteGate::WriteGate()
{
    QMutexLocker locker(&gateLock);
    ++writersWaiting;
    while (batchesRunning > 0)
        gateChanged.wait(&gateLock);
    --writersWaiting;
    ++writersActive;
}

WriteGate::~WriteGate()
{
    QMutexLocker locker(&gateLock);
    --writersActive;
    gateChanged.wakeAll();
}

void WriteGate::beginBatch()
{
    QMutexLocker locker(&gateLock);
    const QDeadlineTimer deadline(kLongestYieldMs);
    while ((writersWaiting > 0 || writersActive > 0) && gateChanged.wait(&gateLock, deadline)) {
    }
    ++batchesRunning;
}

void WriteGate::endBatch()
{
    QMutexLocker locker(&gateLock);
    --batchesRunning;
    gateChanged.wakeAll();
}
