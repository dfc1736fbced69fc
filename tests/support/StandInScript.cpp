/*
 * Fills and reads the script that the library's exports work from: tests queue events and set
 * slots, the exports take the events out, answer from the slots and record calls. The members take
 * the lock themselves, except slot and nowMs, so the others must not be called while it is held.
 */
#include "StandInLink.h"

#include <chrono>

// Compiled into the stand-in library and into the tests alike: both sides work on the
// one script object that the library owns.

void StandInScript::reset()
{
    std::lock_guard<std::mutex> guard(lock);
    initResult = 1;
    connects.clear();
    disconnects.clear();
    barcodes.clear();
    slotCodes.clear();
    connections.clear();
    calls.clear();
    configHeld = false;
    // Wakes a GetConfiguration still waiting at the gate, which would otherwise sleep until its
    // time limit.
    configGate.notify_all();
}

void StandInScript::holdConfig(bool held)
{
    std::lock_guard<std::mutex> guard(lock);
    configHeld = held;
    configGate.notify_all();
}

// A new key gets a default slot, so merely asking for an address makes it known to the exports.
// The reference survives later insertions, but not reset.
StandInSlot& StandInScript::slot(const std::string& ip, uint16_t port)
{
    return connections[ip + ":" + std::to_string(port)];
}

void StandInScript::setSlot(const std::string& ip, uint16_t port, const StandInSlot& value)
{
    std::lock_guard<std::mutex> guard(lock);
    // Uses slot, which does not lock, under the lock held here; the whole slot is replaced, not
    // merged.
    slot(ip, port) = value;
}

void StandInScript::queueConnect(const std::string& ip, uint16_t port)
{
    std::lock_guard<std::mutex> guard(lock);
    connects.push_back({ip, port, {}});
}

void StandInScript::queueDisconnect(const std::string& ip, uint16_t port)
{
    std::lock_guard<std::mutex> guard(lock);
    disconnects.push_back({ip, port, {}});
}

void StandInScript::queueBarcode(const std::string& ip, uint16_t port, const std::string& code)
{
    std::lock_guard<std::mutex> guard(lock);
    barcodes.push_back({ip, port, code});
}

void StandInScript::scanInSlot(int slot, const std::string& ip, uint16_t port,
                              const std::string& code)
{
    std::lock_guard<std::mutex> guard(lock);
    // A second scan in the same slot before the first is read overwrites it, so only the newer
    // code is delivered.
    slotCodes[slot] = {ip, port, code};
}

int64_t StandInScript::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

size_t StandInScript::pendingBarcodes()
{
    std::lock_guard<std::mutex> guard(lock);
    return barcodes.size() + slotCodes.size();
}

std::vector<StandInCall> StandInScript::callsNamed(const std::string& name)
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<StandInCall> found;
    for (const StandInCall& call : calls) {
        if (call.name == name)
            found.push_back(call);
    }
    return found;
}

std::vector<std::string> StandInScript::callNames()
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> names;
    for (const StandInCall& call : calls)
        names.push_back(call.name);
    return names;
}

void StandInScript::record(const std::string& name, std::vector<std::string> args)
{
    // Taken before the lock, so time spent waiting for it is not counted; with several threads,
    // entries may be slightly out of time order.
    const int64_t now = nowMs();
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back({name, std::move(args), now});
}
