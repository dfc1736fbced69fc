#include "KeepAlive.h"

#include "LinkServer.h"
#include "Sockets.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace zuvlink {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point atSecond(int64_t seconds)
{
    return Clock::time_point(std::chrono::seconds(seconds));
}

void startTiming(int init, int end)
{
    const int64_t now = nowSeconds();
    for (int i = init; i < end && i < kSlotCount; ++i) {
        std::lock_guard<std::mutex> lock(server.slots[i].lock);
        server.slots[i].lastLive = now;
        server.liveAge[i] = -1;
    }
}

// Ages the timed slots; an untimed connected slot keeps its clock at now until its first probe.
void ageSlots(int init, int end)
{
    for (int i = init; i < end && i < kSlotCount; ++i) {
        TerminalSlot& slot = server.slots[i];
        std::lock_guard<std::mutex> lock(slot.lock);
        const int64_t now = nowSeconds();
        if (server.liveAge[i] != -1) {
            slot.checkTime = now;
            server.liveAge[i] = static_cast<int32_t>(slot.checkTime - slot.lastLive);
        } else if (slot.socket != kNoSocket) {
            slot.lastLive = now;
        }
    }
}

void probeSlots(int init, int end)
{
    for (int i = init; i < end && i < kSlotCount; ++i) {
        TerminalSlot& slot = server.slots[i];
        std::lock_guard<std::mutex> lock(slot.lock);
        if (slot.socket != kNoSocket) {
            sendToSlot(i, "#live?", 6);
            server.liveAge[i] = 0;
        } else {
            server.liveAge[i] = -1;
        }
    }
}

void dropSilent(int init, int end)
{
    for (int i = init; i < end && i < kSlotCount; ++i) {
        std::lock_guard<std::mutex> lock(server.slots[i].lock);
        if (server.liveAge[i] >= kDropSeconds)
            dropSlotLocked(i);
    }
}

// The next moment at which a pass can change anything: the next probe, or the moment the
// oldest timed slot reaches its drop age. A "#live" only moves a deadline later.
Clock::time_point nextDeadline(int init, int end, Clock::time_point probeDue)
{
    Clock::time_point next = probeDue;
    for (int i = init; i < end && i < kSlotCount; ++i) {
        std::lock_guard<std::mutex> lock(server.slots[i].lock);
        if (server.liveAge[i] != -1)
            next = std::min(next, atSecond(server.slots[i].lastLive + kDropSeconds));
    }
    return next;
}

} // namespace

void ThreadLive(int init, int end)
{
    Clock::time_point cycleStart = Clock::now();
    startTiming(init, end);
    while (server.running) {
        ageSlots(init, end);
        if (Clock::now() - cycleStart >= std::chrono::seconds(kProbeSeconds)) {
            probeSlots(init, end);
            cycleStart = Clock::now();
        }
        dropSilent(init, end);
        // Sleeps until something is due instead of passing over the slots every millisecond.
        std::this_thread::sleep_until(
            nextDeadline(init, end, cycleStart + std::chrono::seconds(kProbeSeconds)));
    }
}

} // namespace zuvlink
