// Idle cost and barcode latency of the terminal link library.
//
// CPU time per second of wall time (as % of one core) with 0, 100 and 512 idle terminals
// that answer "#live", for the library and for a reference built the literal way (38
// threads that sleep 1 ms per pass, readers trying a non-blocking receive on every slot),
// then the latency from a barcode's arrival to bReceiveBarcode seeing it, and how soon a new
// terminal is greeted after a burst of connections that are reset at once.
// The terminals and the reference each run in a process of their own, so that every
// figure is the CPU of one side only. Usage: LinkIdleBench [seconds per figure, default 10]
#include "Exports.h"
#include "TestSockets.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU of this whole process as % of one core over the given wall time.
double measureCpu(double seconds)
{
    const double before = cpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return 100.0 * (cpuSeconds() - before) / wall;
}

int connectTo(uint16_t port)
{
    const int s = zuvtest::connectLoopback(port);
    const int one = 1;
    if (s >= 0)
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return s;
}

// A line-based command channel between the processes.
struct Channel
{
    int in = -1, out = -1;
    void say(const std::string& line) const
    {
        const std::string text = line + "\n";
        if (write(out, text.data(), text.size()) < 0)
            std::perror("write");
    }
    std::string hear() const
    {
        std::string line;
        char c;
        while (read(in, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
};

struct Process
{
    pid_t pid = -1;
    Channel channel;
};

template <typename Body> Process spawn(Body body)
{
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0)
        std::exit(1);
    Process p;
    p.pid = fork();
    if (p.pid == 0) {
        close(down[1]);
        close(up[0]);
        body(Channel{down[0], up[1]});
        _exit(0);
    }
    close(down[0]);
    close(up[1]);
    p.channel = Channel{up[0], down[1]};
    return p;
}

// --- the terminals: one thread, every connection answering "#ok" and "#live?" -----------

void terminals(Channel channel)
{
    std::vector<int> sockets;
    for (;;) {
        std::vector<pollfd> fds{{channel.in, POLLIN, 0}};
        for (int s : sockets)
            fds.push_back({s, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) <= 0)
            continue;
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            char buffer[512];
            const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0)
                continue;
            const std::string text(buffer, static_cast<size_t>(n));
            if (text.find("#ok") != std::string::npos)
                send(fds[i].fd, "zuv5000|1.0", 11, MSG_NOSIGNAL);
            if (text.find("#live?") != std::string::npos)
                send(fds[i].fd, "#live", 5, MSG_NOSIGNAL);
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        const std::string command = channel.hear();
        if (command.empty() || command == "quit")
            return;
        if (command[0] == 'C') { // "C port total": connect until there are `total`
            unsigned port = 0, total = 0;
            std::sscanf(command.c_str(), "C %u %u", &port, &total);
            while (sockets.size() < total) {
                const int s = connectTo(static_cast<uint16_t>(port));
                if (s < 0)
                    break;
                sockets.push_back(s);
            }
        } else if (command == "X") {
            for (int s : sockets)
                close(s);
            sockets.clear();
        }
        channel.say("ok " + std::to_string(sockets.size()));
    }
}

// --- the reference: the literal design, 38 threads sleeping 1 ms per pass -----------------

constexpr int kSlots = 512, kChunk = 30;
std::atomic<int> referenceSockets[kSlots];
std::atomic<long> referenceLive[kSlots];

void referenceAccept(int listener)
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int s = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
        if (s < 0)
            continue;
        for (auto& slot : referenceSockets) {
            int free = 0;
            if (slot.compare_exchange_strong(free, s))
                break;
        }
    }
}

void referenceDiscovery(int udp)
{
    char buffer[64];
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        recv(udp, buffer, sizeof buffer, MSG_DONTWAIT);
    }
}

void referenceLiveLoop(int init, int end)
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const long now = static_cast<long>(time(nullptr));
        for (int i = init; i < end; ++i)
            if (referenceSockets[i] != 0 && referenceLive[i] == 0)
                referenceLive[i] = now;
    }
}

void referenceRead(int init, int end)
{
    char buffer[512];
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = init; i < end; ++i) {
            const int s = referenceSockets[i];
            if (s != 0 && recv(s, buffer, sizeof buffer, MSG_DONTWAIT) > 0)
                referenceLive[i] = static_cast<long>(time(nullptr));
        }
    }
}

void reference(Channel channel)
{
    const int listener = zuvtest::boundSocket(SOCK_STREAM | SOCK_NONBLOCK, "127.0.0.1", 0);
    listen(listener, 512);
    const int udp = zuvtest::boundSocket(SOCK_DGRAM | SOCK_NONBLOCK, "127.0.0.1", 0);
    std::thread(referenceAccept, listener).detach();
    for (int init = 0; init < kSlots; init += kChunk)
        std::thread(referenceLiveLoop, init, std::min(init + kChunk, kSlots)).detach();
    std::thread(referenceDiscovery, udp).detach();
    for (int init = 0; init < kSlots; init += kChunk)
        std::thread(referenceRead, init, std::min(init + kChunk, kSlots)).detach();
    channel.say(std::to_string(zuvtest::localPortOf(listener)));
    for (;;) {
        const std::string command = channel.hear();
        if (command.empty() || command == "quit")
            return;
        channel.say(std::to_string(measureCpu(std::atof(command.c_str()))));
    }
}

// --- the library ---------------------------------------------------------------------------

// Takes this many events from bConnect or bDisconnect, giving up after 20 s.
void waitEvents(int (*take)(TerminalAddress*), int expected)
{
    TerminalAddress a{};
    const auto end = Clock::now() + std::chrono::seconds(20);
    for (int seen = 0; seen < expected && Clock::now() < end;) {
        if (take(&a))
            ++seen;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void barcodeLatency(int s, int samples)
{
    if (s < 0) {
        std::printf("latency: no connection\n");
        return;
    }
    std::vector<double> micros;
    TerminalAddress a{};
    char code[256];
    for (int i = 0; i < samples; ++i) {
        const std::string sent = std::to_string(1000000 + i);
        const std::string message = "#" + sent;
        const auto start = Clock::now();
        send(s, message.data(), message.size(), MSG_NOSIGNAL);
        for (;;) {
            if (bReceiveBarcode(&a, code) && sent == code)
                break;
            if (Clock::now() - start > std::chrono::seconds(1))
                break;
            // A host polls; it does not hold the slot locks in a tight loop.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    std::sort(micros.begin(), micros.end());
    std::printf("barcode latency (arrival to bReceiveBarcode), %d samples, 512 idle terminals:\n"
                "  p50 %.0f us   p99 %.0f us   max %.0f us   (goal: within 2 ms)\n",
                samples, micros[micros.size() / 2], micros[micros.size() * 99 / 100],
                micros.back());
    close(s);
}

// One new connection: true when it is greeted, false when it is closed unserved or stays
// silent for 2 s.
bool greetedOnce()
{
    const int s = connectTo(6500);
    if (s < 0)
        return false;
    pollfd p{s, POLLIN, 0};
    char buffer[64];
    const bool ok = poll(&p, 1, 2000) == 1 && recv(s, buffer, sizeof buffer, 0) >= 3 &&
                    std::string(buffer, 3) == "#ok";
    close(s);
    return ok;
}

// Seconds from the end of the burst until a new terminal, trying again every 100 ms as a
// terminal does, is greeted; -1 for not within 60 s.
double greetingAfterResetBurst(int count, double* burstSeconds, int* burstGreeted)
{
    const auto burstStart = Clock::now();
    *burstGreeted = zuvtest::resetBurst(6500, count);
    const auto burstEnd = Clock::now();
    *burstSeconds = std::chrono::duration<double>(burstEnd - burstStart).count();
    while (Clock::now() - burstEnd < std::chrono::seconds(60)) {
        if (greetedOnce())
            return std::chrono::duration<double>(Clock::now() - burstEnd).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    std::signal(SIGPIPE, SIG_IGN);
    const int counts[3] = {0, 100, 512};

    // Children first, before the library starts any thread in this process.
    Process farm = spawn(terminals);
    Process literal = spawn(reference);
    const std::string referencePort = literal.channel.hear();

    double referenceCpu[3];
    for (int k = 0; k < 3; ++k) {
        farm.channel.say("C " + referencePort + " " + std::to_string(counts[k]));
        farm.channel.hear();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        literal.channel.say(std::to_string(seconds));
        referenceCpu[k] = std::atof(literal.channel.hear().c_str());
    }
    literal.channel.say("quit");
    kill(literal.pid, SIGKILL);
    waitpid(literal.pid, nullptr, 0);
    farm.channel.say("X");
    farm.channel.hear();

    if (!bInitialize(nullptr)) {
        std::printf("bInitialize failed: ports 6500/7500 in use?\n");
        return 1;
    }
    int message = 0;
    vGetMsgWinReceiveDataZR(&message);
    double libraryCpu[3];
    int probe = -1;
    for (int k = 0; k < 3; ++k) {
        // The last figure's 512th terminal is the latency probe, connected below.
        const int farmCount = counts[k] == 512 ? 511 : counts[k];
        farm.channel.say("C 6500 " + std::to_string(farmCount));
        farm.channel.hear();
        waitEvents(bConnect, farmCount - (k > 0 ? counts[k - 1] : 0));
        if (counts[k] == 512) {
            // Held idle by this process through the measurement; it answers no probe,
            // which costs the library nothing more than a silent terminal does.
            probe = connectTo(6500);
            waitEvents(bConnect, 1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        libraryCpu[k] = measureCpu(seconds);
    }

    std::printf("CPU per second of wall time, %% of one core, over %.0f s each:\n", seconds);
    std::printf("  %-22s %10s %10s %8s\n", "idle terminals", "library", "literal", "ratio");
    for (int k = 0; k < 3; ++k)
        std::printf("  %-22d %9.2f%% %9.2f%% %7.0fx\n", counts[k], libraryCpu[k], referenceCpu[k],
                    libraryCpu[k] > 0 ? referenceCpu[k] / libraryCpu[k] : 0.0);
    std::printf("  (goal: library at most 2%% of one core with 512 idle terminals)\n");

    barcodeLatency(probe, 500);
    close(probe);

    farm.channel.say("X");
    farm.channel.hear();
    waitEvents(bDisconnect, 512);
    double burst = 0;
    int burstGreeted = 0;
    const double greeted = greetingAfterResetBurst(1000, &burst, &burstGreeted);
    std::printf("burst of 1000 connect-and-reset connections: %.2f s, %d greeted before reset\n",
                burst, burstGreeted);
    if (greeted < 0)
        std::printf("  then no new terminal greeted within 60 s   (goal: under 1 s)\n");
    else
        std::printf("  then a new terminal greeted after %.2f ms   (goal: under 1 s)\n",
                    greeted * 1000.0);

    farm.channel.say("quit");
    waitpid(farm.pid, nullptr, 0);
    return 0;
}
