/*
 * Runs plain function pointers on detached POSIX threads. A caller's arguments are packed into a
 * heap record, start hands it to a new thread, and trampoline runs the body and then releases the
 * record. No handle is kept, so a started thread cannot be joined.
 */
#include "ThreadLauncher.h"

#include <pthread.h>

namespace zuvlink {

namespace {

struct trArgs
{
    int init = 0;
    int end = 0;
    ChunkBody body = nullptr;
    void run() const { body(init, end); }
};

struct PlainArgs
{
    PlainBody body = nullptr;
    void run() const { body(); }
};

struct ValueArgs
{
    ValueBody body = nullptr;
    void* value = nullptr;
    void run() const { body(value); }
};

// Each trampoline owns its record: it frees it and detaches itself when the body returns.
template <typename Args> void* trampoline(void* record)
{
    Args* args = static_cast<Args*>(record);
    args->run();
    delete args;
    pthread_detach(pthread_self());
    return nullptr;
}

template <typename Args> bool start(Args* args)
{
    // From here on the record belongs to the new thread.
    pthread_t thread;
    // On failure no trampoline will run, so the record is freed here.
    if (pthread_create(&thread, nullptr, trampoline<Args>, args) != 0) {
        delete args;
        return false;
    }
    return true;
}

} // namespace

int IniciarThreads(int step, int max, ChunkBody body)
{
    int started = 0;
    // With step 100 and max 250 the chunks are [0, 100), [100, 200) and [200, 250). A step of 0 or
    // less starts nothing; without that test, step 0 would never reach max.
    for (int d = 0; step > 0 && step * d < max; ++d) {
        trArgs* args = new trArgs();
        args->init = step * d;
        args->end = step * (d + 1);
        if (args->end > max)
            args->end = max;
        args->body = body;
        if (start(args))
            ++started;
    }
    return started;
}

void IniciarUmaThread(PlainBody body)
{
    PlainArgs* args = new PlainArgs();
    args->body = body;
    start(args);
}

void IniciarUmaThread(ValueBody body, void* value)
{
    ValueArgs* args = new ValueArgs();
    args->body = body;
    args->value = value;
    start(args);
}

} // namespace zuvlink
