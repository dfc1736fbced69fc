#pragma once

// Starts the library's detached threads. Nothing is reported: a thread that cannot be
// created is skipped, and its start record released.
namespace zuvlink {

using ChunkBody = void (*)(int init, int end);
using PlainBody = void (*)();
using ValueBody = void (*)(void* value);

// One thread per chunk of `step` slots below `max`: [0, step), [step, 2 step), ... , the last
// chunk ending at max. Returns the number of threads started.
int IniciarThreads(int step, int max, ChunkBody body);
void IniciarUmaThread(PlainBody body);
void IniciarUmaThread(ValueBody body, void* value);

} // namespace zuvlink
