// The stand-in terminal link library: every export of the real one (and "test", which no
// real one has), answered from the script that the test fills in (StandInLink.h). Built
// once more without bInitialize, as the library of a start-up that must fail.

#include "StandInLink.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Unmangled names and default visibility let the functions be found by name, even when other
// symbols are hidden.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

// The library's 8-byte address record, as the program lays it out.
struct TerminalAddressStandIn
{
    // In network byte order, as inet_addr returns it, while port is an ordinary host-order number.
    uint32_t ip;
    uint16_t port;
    uint16_t reserved;
};

namespace {

// One object for the whole library, used by the exports and by the test, possibly from different
// threads. Its queues and slots are read and changed under script.lock.
StandInScript script;

// Outside a test process (the program started as a child) calls go to a file, one name
// a line, when ZUV_STANDIN_TRACE names it.
void trace(const char* name)
{
    const char* path = std::getenv("ZUV_STANDIN_TRACE");
    if (!path || !*path)
        return;
    // The file is opened and closed for each name, so what was called is on disk even if the
    // process is killed afterwards.
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", name);
        std::fclose(file);
    }
}

// StandInScript::record takes script.lock, which is not recursive, so this must be called before
// an export locks it.
void record(const char* name, std::vector<std::string> args = {})
{
    trace(name);
    script.record(name, std::move(args));
}

// Building a std::string from a null pointer is undefined, so null is logged as a visible text
// instead.
std::string text(const char* value)
{
    return value ? std::string(value) : std::string("(null)");
}

std::string dotted(uint32_t address)
{
    char out[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = address;
    inet_ntop(AF_INET, &in, out, sizeof out);
    return out;
}

// Hands out the oldest event. On an empty queue it returns false and leaves out and code
// untouched. It takes the lock itself, so the caller must not hold it; code may be null for events
// that carry no text.
bool popEvent(std::deque<StandInEvent>& queue, TerminalAddressStandIn* out, std::string* code)
{
    std::lock_guard<std::mutex> guard(script.lock);
    if (queue.empty())
        return false;
    const StandInEvent event = queue.front();
    queue.pop_front();
    out->ip = inet_addr(event.ip.c_str());
    out->port = event.port;
    if (code)
        *code = event.code;
    return true;
}

// Copies a text into a caller's buffer the way the library does: all of size bytes.
void fill(char* out, const std::string& value, size_t size)
{
    // At most size - 1 bytes are copied, so the last one stays zero: with size 33, a text of 40
    // characters is cut to 32. The buffer must really have size bytes, since all are written even
    // for a short text, and size must not be 0, as size - 1 would wrap.
    std::memset(out, 0, size);
    std::memcpy(out, value.data(), std::min(value.size(), size - 1));
}

} // namespace

// Returns the address of the library's own object, so what a test changes through it is seen by
// the next export call.
STANDIN_EXPORT StandInScript* zuvStandInScript()
{
    return &script;
}

#ifndef ZUV_STANDIN_NO_INIT
STANDIN_EXPORT int bInitialize(void* window)
{
    record("bInitialize", {std::to_string(reinterpret_cast<uintptr_t>(window))});
    // record has released the lock by now, so it can be taken again to read the result.
    std::lock_guard<std::mutex> guard(script.lock);
    return script.initResult;
}
#endif

STANDIN_EXPORT int bTerminate()
{
    record("bTerminate");
    return 1;
}

// The answer goes out through the caller's int, and the same pointer comes back, null included.
STANDIN_EXPORT int* vGetMsgWinReceiveDataZR(int* out)
{
    record("vGetMsgWinReceiveDataZR");
    if (out)
        *out = 0x40A;
    return out;
}

// Each call gives one event; 0 means that none was waiting and out was not written.
STANDIN_EXPORT int bConnect(TerminalAddressStandIn* out)
{
    record("bConnect");
    return popEvent(script.connects, out, nullptr) ? 1 : 0;
}

STANDIN_EXPORT int bDisconnect(TerminalAddressStandIn* out)
{
    record("bDisconnect");
    return popEvent(script.disconnects, out, nullptr) ? 1 : 0;
}

// Codes kept by slot go first, lowest slot number first: with slots 2 and 5 filled, 2 is given,
// then 5, then the barcodes queue. Either way a code is given once and cut to 32 characters.
STANDIN_EXPORT int bReceiveBarcode(TerminalAddressStandIn* out, char* code)
{
    record("bReceiveBarcode");
    std::string value;
    {
        // The inner block ends the lock before popEvent takes it again; holding it on would
        // deadlock.
        std::lock_guard<std::mutex> guard(script.lock);
        if (!script.slotCodes.empty()) {
            const StandInEvent event = script.slotCodes.begin()->second;
            script.slotCodes.erase(script.slotCodes.begin());
            out->ip = inet_addr(event.ip.c_str());
            out->port = event.port;
            fill(code, event.code.substr(0, 32), 33);
            return 1;
        }
    }
    if (!popEvent(script.barcodes, out, &value))
        return 0;
    fill(code, value.substr(0, 32), 33);
    return 1;
}

namespace {

// Answers a price or not-found send with the slot's sendResult, or 0 for an address without a
// slot. A rescan code goes to the front of the barcodes queue whatever the result is, so the next
// bReceiveBarcode returns it unless slotCodes still holds something.
int sendResult(const TerminalAddressStandIn* to)
{
    std::lock_guard<std::mutex> guard(script.lock);
    auto found = script.connections.find(dotted(to->ip) + ":" + std::to_string(to->port));
    if (found == script.connections.end())
        return 0;
    if (!found->second.rescanCode.empty())
        script.barcodes.push_front({dotted(to->ip), to->port, found->second.rescanCode});
    return found->second.sendResult;
}

std::string where(const TerminalAddressStandIn* to)
{
    return dotted(to->ip) + ":" + std::to_string(to->port);
}

} // namespace

STANDIN_EXPORT int bSendProdNotFound(TerminalAddressStandIn* to)
{
    record("bSendProdNotFound", {where(to)});
    return sendResult(to);
}

STANDIN_EXPORT int bSendProdPriceZR40K(TerminalAddressStandIn* to, const char* line1,
                                       const char* line2)
{
    record("bSendProdPriceZR40K", {where(to), text(line1), text(line2)});
    return sendResult(to);
}

// The buffer needs 16 bytes: up to 15 characters and the closing zero. This call is not recorded.
STANDIN_EXPORT char* Inet_NtoA(uint32_t address, char* out)
{
    fill(out, dotted(address), 16);
    return out;
}

// Not recorded either. A text that is no address gives INADDR_NONE, the same value as
// 255.255.255.255.
STANDIN_EXPORT uint32_t Inet_Addr(const char* ipText)
{
    return inet_addr(ipText);
}

STANDIN_EXPORT int bShowWindow()
{
    record("bShowWindow");
    return 1;
}

// Leaves a call entry and answers 0 whatever the script holds, as do GetConfigurationNew,
// SendPrice and CloseTerminal.
STANDIN_EXPORT int SendConfiguration()
{
    record("SendConfiguration");
    return 0;
}

namespace {

// Looks up a slot by address text and port; false when the stand-in has none.
bool withSlot(const char* ipText, int port, StandInSlot& copy)
{
    std::lock_guard<std::mutex> guard(script.lock);
    auto found = script.connections.find(text(ipText) + ":" + std::to_string(port));
    if (found == script.connections.end())
        return false;
    // Copied under the lock, so the caller can go on reading after it is released while a test
    // changes the original.
    copy = found->second;
    return true;
}

} // namespace

STANDIN_EXPORT int GetConfiguration(const char* ipText, int port, char* out)
{
    record("GetConfiguration", {text(ipText), std::to_string(port)});
    {
        // Waiting gives up the lock, so other exports and holdConfig go on meanwhile. The call
        // answers after the time limit as well as after release, and the slot is looked up only
        // then, so an answer set during the wait is the one returned.
        std::unique_lock<std::mutex> guard(script.lock);
        script.configGate.wait_for(guard, std::chrono::seconds(30),
                                   [] { return !script.configHeld; });
    }
    StandInSlot slot;
    if (!withSlot(ipText, port, slot) || !slot.configResult)
        return 0;
    // All 512 bytes are written, so the caller's buffer must be that large.
    fill(out, slot.configAnswer, 512);
    return 1;
}

STANDIN_EXPORT int GetConfigurationNew()
{
    record("GetConfigurationNew");
    return 0;
}

STANDIN_EXPORT int SendPrice()
{
    record("SendPrice");
    return 0;
}

STANDIN_EXPORT int CloseTerminal(TerminalAddressStandIn*)
{
    record("CloseTerminal");
    return 0;
}

STANDIN_EXPORT int bSendPriceNew(TerminalAddressStandIn* to, const char* line1, const char* line2,
                                 const char* line3, const char* line4)
{
    record("bSendPriceNew", {where(to), text(line1), text(line2), text(line3), text(line4)});
    return sendResult(to);
}

// Logs 21 entries: address, port, then a3 to a21 in the order passed, with the two flags as 1 or
// 0. It returns the slot's sendResult directly, so a rescan code is not queued here as it is for
// price sends.
STANDIN_EXPORT int SendConfigurationNew(const char* ipText, int port, const char* a3,
                                        const char* a4, const char* a5, const char* a6,
                                        const char* a7, const char* a8, const char* a9,
                                        const char* a10, const char* a11, const char* a12,
                                        const char* a13, const char* a14, const char* a15,
                                        const char* a16, bool a17, bool a18, const char* a19,
                                        const char* a20, const char* a21)
{
    record("SendConfigurationNew", {text(ipText),    std::to_string(port),
                                    text(a3),        text(a4),
                                    text(a5),        text(a6),
                                    text(a7),        text(a8),
                                    text(a9),        text(a10),
                                    text(a11),       text(a12),
                                    text(a13),       text(a14),
                                    text(a15),       text(a16),
                                    a17 ? "1" : "0", a18 ? "1" : "0",
                                    text(a19),       text(a20),
                                    text(a21)});
    StandInSlot slot;
    return withSlot(ipText, port, slot) ? slot.sendResult : 0;
}

// No real library has it; exported here to show that the program drops it all the same.
STANDIN_EXPORT int test()
{
    record("test");
    return 0;
}

// The system's own version call in the real library; nothing here asks for it.
STANDIN_EXPORT unsigned GetVersion()
{
    record("GetVersion");
    return 0;
}

STANDIN_EXPORT int GetZuvVersion(const char* ipText, int port, char* out)
{
    record("GetZuvVersion", {text(ipText), std::to_string(port)});
    StandInSlot slot;
    if (!withSlot(ipText, port, slot) || !slot.hasVersion)
        return 0;
    // An answer that is not in yet still counts as success, with an empty text. With versionFromMs
    // set to nowMs() + 500, the version reads empty for half a second; the default 0 gives it at
    // once.
    fill(out, StandInScript::nowMs() < slot.versionFromMs ? std::string() : slot.version, 256);
    return 1;
}

STANDIN_EXPORT int GetMacAddress(const char* ipText, int port, char* out)
{
    record("GetMacAddress", {text(ipText), std::to_string(port)});
    StandInSlot slot;
    // A missing address and an empty one differ: hasMac false returns 0 and leaves out alone,
    // while an empty mac returns 1 with an empty text.
    if (!withSlot(ipText, port, slot) || !slot.hasMac)
        return 0;
    fill(out, slot.mac, 256);
    return 1;
}

STANDIN_EXPORT int SetZuvVersion(const char* ipText, int port, const char* version)
{
    record("SetZuvVersion", {text(ipText), std::to_string(port), text(version)});
    std::lock_guard<std::mutex> guard(script.lock);
    // Looked up here and not through withSlot, which gives a copy: the new version must land in
    // the stored slot for GetZuvVersion to return it.
    auto found = script.connections.find(text(ipText) + ":" + std::to_string(port));
    if (found == script.connections.end())
        return 0;
    found->second.version = text(version);
    return 1;
}

STANDIN_EXPORT int TestZuv4700NewVersion(const char* ipText, int port, char* out)
{
    record("TestZuv4700NewVersion", {text(ipText), std::to_string(port)});
    StandInSlot slot;
    // probeResult is only a switch: any value but 0 makes the call return 1.
    if (!withSlot(ipText, port, slot) || !slot.probeResult)
        return 0;
    fill(out, slot.probeAnswer, 512);
    return 1;
}
