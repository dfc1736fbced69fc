/*
 * Supports link tests by recording what the library reports and giving each test binary its own
 * surroundings. The wait methods of the event log repeatedly drain the library's queues into
 * per-kind lists and search those lists by port until a match or the timeout. A separate watcher
 * receives posted window messages as datagrams on a Unix socket inside the temporary folder. The
 * entry point must therefore set that folder before a watcher is constructed.
 */
#include "LinkTestSupport.h"
#include "OwnNetwork.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace linktest {

namespace {

std::string folder;

void removeFolder(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error)
        std::fprintf(stderr, "could not remove %s\n", path.c_str());
}

} // namespace

// Empties each queue in turn, so order is kept within a kind of event but not between kinds.
void EventLog::poll()
{
    TerminalAddress a{};
    char code[256];
    while (bDisconnect(&a))
        disconnected.push_back({ipText(a), a.port, {}});
    while (bConnect(&a))
        connected.push_back({ipText(a), a.port, {}});
    while (bReceiveBarcode(&a, code))
        barcodes.push_back({ipText(a), a.port, code});
}

bool EventLog::pollUntil(const std::function<bool()>& condition, Millis timeout)
{
    return eventually(
        [&] {
            poll();
            return condition();
        },
        timeout);
}

// The list must be one of this log's own vectors, because polling appends to them between
// searches. Connects and disconnects stay listed after a match, so a second wait for the same port
// succeeds at once on the old entry until clear() is called.
bool EventLog::waitFor(const std::vector<Event>& list, uint16_t port, Millis timeout, size_t* at)
{
    return pollUntil(
        [&] {
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].port == port) {
                    if (at)
                        *at = i;
                    return true;
                }
            return false;
        },
        timeout);
}

bool EventLog::waitConnect(uint16_t port, Millis timeout)
{
    return waitFor(connected, port, timeout, nullptr);
}

bool EventLog::waitDisconnect(uint16_t port, Millis timeout)
{
    return waitFor(disconnected, port, timeout, nullptr);
}

bool EventLog::waitBarcode(uint16_t port, std::string* code, Millis timeout)
{
    size_t at = 0;
    if (!waitFor(barcodes, port, timeout, &at))
        return false;
    if (code)
        *code = barcodes[at].code;
    // Consumes the match, so if a port sent A then B, the first wait yields A and the next yields
    // B.
    barcodes.erase(barcodes.begin() + static_cast<long>(at));
    return true;
}

int EventLog::connects(uint16_t port) const
{
    int n = 0;
    for (const Event& e : connected)
        n += e.port == port;
    return n;
}

int EventLog::disconnects(uint16_t port) const
{
    int n = 0;
    for (const Event& e : disconnected)
        n += e.port == port;
    return n;
}

void EventLog::clear()
{
    connected.clear();
    disconnected.clear();
    barcodes.clear();
}

WindowWatch::WindowWatch()
{
    path = folder + "/window.sock";
    socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address and the limit of size minus one keep the path terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Binding fails if the path already exists, so any leftover socket file goes first.
    unlink(path.c_str());
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        std::perror("window watch");
    setenv(zuvlink::kWatchVariable, path.c_str(), 1);
}

WindowWatch::~WindowWatch()
{
    ::close(socket);
    unlink(path.c_str());
}

bool WindowWatch::next(zuvlink::PostedMessage* message, Millis timeout)
{
    pollfd p{socket, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1)
        return false;
    // One receive takes one whole datagram, and a shorter one is consumed but reported as false.
    return recv(socket, message, sizeof *message, 0) == sizeof *message;
}

void WindowWatch::drain()
{
    zuvlink::PostedMessage m;
    while (next(&m, 0ms)) {
    }
}

std::string ipText(const TerminalAddress& address)
{
    char out[256];
    Inet_NtoA(address.ip, out);
    return out;
}

TerminalAddress addressOf(const std::string& ip, uint16_t port)
{
    TerminalAddress a{};
    a.ip = Inet_Addr(ip.c_str());
    a.port = port;
    return a;
}

void startLibrary(bool enableEvents)
{
    // A failed assertion leaves only this function, so the calling test carries on unless it
    // checks for fatal failures.
    ASSERT_EQ(bInitialize(reinterpret_cast<void*>(kFakeWindow)), 1);
    if (enableEvents) {
        int message = 0;
        vGetMsgWinReceiveDataZR(&message);
    }
}

std::string testFolder()
{
    return folder;
}

} // namespace linktest

// Every test binary runs in a network and a fresh temporary folder of its own and may hold
// many connections. All of them bind the terminal ports.
int main(int argc, char** argv)
{
    if (!zuvtest::runInOwnNetwork())
        return zuvtest::kSkippedExitCode;
    char pattern[] = "/tmp/zuv-link-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    // The returned pointer refers to the pattern array, which now holds the real folder name.
    if (!made || chdir(made) != 0)
        return 2;
    linktest::folder = made;
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        // A process may raise its soft limit up to the hard one without extra privileges.
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    linktest::removeFolder(made);
    return result;
}
