#include "CallOnce.h"

#include <QThread>

namespace {
constexpr int NotStarted = 0;
constexpr int Running = 1;
constexpr int Done = 2;
} // namespace

void callOnce(void (*function)(), QAtomicInt& flag)
{
    // An atomic read-modify-write that leaves the flag as it is.
    const int seen = flag.fetchAndAddOrdered(0);
    if (seen == Done)
        return;
    if (seen == NotStarted && flag.testAndSetOrdered(NotStarted, Running)) {
        function();
        flag.fetchAndStoreOrdered(Done);
        return;
    }
    // Someone else is running it: wait without a lock until it has finished.
    do {
        QThread::yieldCurrentThread();
    } while (!flag.testAndSetOrdered(Done, Done));
}
