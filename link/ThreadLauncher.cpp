#include "ThreadLauncher.h"

#include <pthread.h>

namespace zuvlink {

namespace {

struct trArgs
{
    int init = 0;
    int end = 0;
    ChunkBody body = nullptr;
};

struct PlainArgs
{
    PlainBody body = nullptr;
};

struct ValueArgs
{
    ValueBody body = nullptr;
    void* value = nullptr;
};

// Each trampoline owns its record: it frees it and detaches itself when the body returns.
void* chunkTrampoline(void* record)
{
    trArgs* args = static_cast<trArgs*>(record);
    args->body(args->init, args->end);
    delete args;
    pthread_detach(pthread_self());
    return nullptr;
}

void* plainTrampoline(void* record)
{
    PlainArgs* args = static_cast<PlainArgs*>(record);
    args->body();
    delete args;
    pthread_detach(pthread_self());
    return nullptr;
}

void* valueTrampoline(void* record)
{
    ValueArgs* args = static_cast<ValueArgs*>(record);
    args->body(args->value);
    delete args;
    pthread_detach(pthread_self());
    return nullptr;
}

template <typename Args> bool start(Args* args, void* (*trampoline)(void*))
{
    // From here on the record belongs to the new thread.
    pthread_t thread;
    if (pthread_create(&thread, nullptr, trampoline, args) != 0) {
        delete args;
        return false;
    }
    return true;
}

} // namespace

int IniciarThreads(int step, int max, ChunkBody body)
{
    int started = 0;
    for (int d = 0; step > 0 && step * d < max; ++d) {
        trArgs* args = new trArgs();
        args->init = step * d;
        args->end = step * (d + 1);
        if (args->end > max)
            args->end = max;
        args->body = body;
        if (start(args, chunkTrampoline))
            ++started;
    }
    return started;
}

void IniciarUmaThread(PlainBody body)
{
    PlainArgs* args = new PlainArgs();
    args->body = body;
    start(args, plainTrampoline);
}

void IniciarUmaThread(ValueBody body, void* value)
{
    ValueArgs* args = new ValueArgs();
    args->body = body;
    args->value = value;
    start(args, valueTrampoline);
}

} // namespace zuvlink
