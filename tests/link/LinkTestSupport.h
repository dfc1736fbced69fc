#pragma once

#include "Exports.h"
#include "platform/WindowMessage.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Helpers for driving the link library through its exports, as the host does.
namespace linktest {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

struct Event
{
    std::string ip;
    uint16_t port = 0;
    std::string code; // barcodes only
};

// Polls the three event exports and keeps what it has seen, so that a test can wait for
// the events of its own terminals while others' events come and go.
class EventLog
{
public:
    void poll(); // one round of bDisconnect, bConnect, bReceiveBarcode until each is empty
    // Polls until the condition holds; false after the timeout.
    bool pollUntil(const std::function<bool()>& condition, Millis timeout = 3s);
    bool waitConnect(uint16_t port, Millis timeout = 3s);
    bool waitDisconnect(uint16_t port, Millis timeout = 3s);
    bool waitBarcode(uint16_t port, std::string* code, Millis timeout = 3s);
    int connects(uint16_t port) const;
    int disconnects(uint16_t port) const;
    void clear();

    std::vector<Event> connected, disconnected, barcodes; // in arrival order

private:
    bool waitFor(const std::vector<Event>& list, uint16_t port, Millis timeout, size_t* at);
};

// Receives the library's posted window messages (started before bInitialize).
class WindowWatch
{
public:
    WindowWatch();
    ~WindowWatch();
    // The next message posted, or false after the timeout.
    bool next(zuvlink::PostedMessage* message, Millis timeout = 2s);
    void drain();

private:
    int socket = -1;
    std::string path;
};

// Returns the text form of a TerminalAddress's IPv4 value.
std::string ipText(const TerminalAddress& address);
TerminalAddress addressOf(const std::string& ip, uint16_t port);

// Starts the library once per process with a fake window handle and events enabled.
void startLibrary(bool enableEvents = true);
constexpr uintptr_t kFakeWindow = 0xC0FFEE;

// Waits for the condition, checking every few milliseconds; false after the timeout.
template <typename Condition> bool eventually(Condition condition, Millis timeout = 3s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        struct timespec pause
        {
            0, 5 * 1000 * 1000
        };
        nanosleep(&pause, nullptr);
    }
    return condition();
}

// The folder every test binary runs in (made fresh by main).
std::string testFolder();

} // namespace linktest
