// Bad input and load: more connections than slots, garbage, NUL bytes, long messages and
// connect/close churn. Afterwards the library still serves every slot and a fresh terminal.
#include "FakeTerminal.h"
#include "LinkTestSupport.h"
#include "TestSockets.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <map>
#include <random>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

using namespace linktest;
using zuvtest::FakeTerminal;

namespace {

// True once the library holds none of these connections.
bool allGone(const std::string& ip, const std::vector<uint16_t>& ports)
{
    char out[512];
    for (uint16_t port : ports)
        if (GetZuvVersion(ip.c_str(), port, out))
            return false;
    return true;
}

// Returns once the library has taken every connection made before the call out of its
// listening queue: a later one is accepted after them. The probe itself is gone again and
// reported neither way (nobody takes its connect).
bool allAccepted()
{
    char out[512];
    FakeTerminal probe;
    if (!probe.connect())
        return false;
    const uint16_t port = probe.localPort();
    const bool placed = eventually([&] { return GetZuvVersion("127.0.0.1", port, out) == 1; }, 20s);
    probe.close();
    return placed && eventually([&] { return GetZuvVersion("127.0.0.1", port, out) == 0; });
}

// What each raw connection saw: the greeting, or a close without one.
struct Outcome
{
    int greeted = 0;
    int closedUnserved = 0;
};

Outcome watchGreetings(const std::vector<int>& sockets, Millis timeout)
{
    Outcome outcome;
    std::vector<bool> done(sockets.size(), false);
    const auto end = std::chrono::steady_clock::now() + timeout;
    size_t remaining = sockets.size();
    while (remaining > 0 && std::chrono::steady_clock::now() < end) {
        std::vector<pollfd> fds;
        std::vector<size_t> which;
        for (size_t i = 0; i < sockets.size(); ++i)
            if (!done[i]) {
                fds.push_back({sockets[i], POLLIN, 0});
                which.push_back(i);
            }
        if (poll(fds.data(), fds.size(), 100) <= 0)
            continue;
        for (size_t k = 0; k < fds.size(); ++k) {
            if (!fds[k].revents)
                continue;
            char buffer[64];
            const ssize_t n = recv(fds[k].fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && errno == EAGAIN)
                continue;
            done[which[k]] = true;
            --remaining;
            if (n > 0 && std::string(buffer, static_cast<size_t>(n)).find("#ok") == 0)
                ++outcome.greeted;
            else
                ++outcome.closedUnserved;
        }
    }
    return outcome;
}

class LinkLoadTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { startLibrary(); }

    // A fresh terminal is greeted, reported, its barcode read and a price answer delivered.
    void expectFreshTerminalServed()
    {
        static int serial = 0;
        const std::string version = "zuv5000|fresh " + std::to_string(++serial);
        FakeTerminal t;
        t.setVersion(version);
        ASSERT_TRUE(t.connect());
        ASSERT_TRUE(t.waitReceived("#ok", 3s));
        ASSERT_TRUE(events.waitConnect(t.localPort()));
        // The version answer is in before the barcode goes, so the two stay apart.
        ASSERT_TRUE(eventually([&] {
            char out[512];
            return GetZuvVersion("127.0.0.1", t.localPort(), out) && version == out;
        }));
        t.scan("7891234567890");
        std::string code;
        ASSERT_TRUE(events.waitBarcode(t.localPort(), &code));
        EXPECT_EQ(code, "7891234567890");
        TerminalAddress to = addressOf("127.0.0.1", t.localPort());
        char l1[] = "ARROZ", l2[] = "R$ 5,00";
        ASSERT_EQ(bSendProdPriceZR40K(&to, l1, l2), 1);
        EXPECT_TRUE(t.waitReceived("#ARROZ|R$ 5,00", 2s));
        t.close();
        ASSERT_TRUE(events.waitDisconnect(t.localPort()));
    }

    EventLog events;
};

TEST_F(LinkLoadTest, moreConnectionsThanSlots)
{
    std::vector<int> sockets;
    for (int i = 0; i < 520; ++i) {
        const int s = zuvtest::connectLoopback(6500);
        ASSERT_GE(s, 0) << "connection " << i;
        sockets.push_back(s);
    }
    const Outcome outcome = watchGreetings(sockets, 20s);
    EXPECT_EQ(outcome.greeted, 512);
    EXPECT_EQ(outcome.closedUnserved, 8);

    // Every slot still works: each held connection's barcode comes through.
    std::set<uint16_t> expected;
    for (int s : sockets) {
        const std::string code = "#" + std::to_string(zuvtest::localPortOf(s));
        if (send(s, code.data(), code.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(code.size()))
            expected.insert(zuvtest::localPortOf(s));
    }
    std::set<uint16_t> seen;
    events.pollUntil(
        [&] {
            for (const Event& e : events.barcodes)
                if (e.code == std::to_string(e.port))
                    seen.insert(e.port);
            events.barcodes.clear();
            return seen.size() >= 512;
        },
        20s);
    EXPECT_EQ(seen.size(), 512u);
    for (uint16_t port : seen)
        EXPECT_TRUE(expected.count(port));

    for (int s : sockets)
        close(s);
    EXPECT_TRUE(events.pollUntil([&] { return events.disconnected.size() >= 512; }, 20s));
    EXPECT_EQ(events.disconnected.size(), 512u);
    events.clear();
    expectFreshTerminalServed();
}

TEST_F(LinkLoadTest, garbageNulBytesAndLongMessages)
{
    FakeTerminal noisy;
    ASSERT_TRUE(noisy.connect());
    ASSERT_TRUE(noisy.waitReceived("#ok", 3s));
    ASSERT_TRUE(events.waitConnect(noisy.localPort()));

    std::mt19937 random(12345);
    for (int i = 0; i < 50; ++i) {
        std::string junk(1 + random() % 700, '\0');
        for (char& c : junk)
            c = static_cast<char>(random() % 256);
        junk[0] = 'x'; // not a barcode
        ASSERT_TRUE(noisy.sendRaw(junk));
    }
    ASSERT_TRUE(noisy.sendRaw(std::string(64, '\0')));
    ASSERT_TRUE(noisy.sendRaw(std::string(4096, 'z')));
    ASSERT_TRUE(noisy.sendRaw("zuv" + std::string(4093, 'v')));
    ASSERT_TRUE(noisy.sendRaw("#config2" + std::string(4088, 'c')));
    eventually([] { return false; }, 500ms);

    // The noisy terminal is still served, with its texts kept within their sizes.
    char out[512];
    ASSERT_EQ(GetZuvVersion("127.0.0.1", noisy.localPort(), out), 1);
    EXPECT_LE(std::strlen(out), 255u);
    events.poll();
    events.barcodes.clear();
    noisy.clearReceived();
    noisy.scan("42");
    std::string code;
    ASSERT_TRUE(events.waitBarcode(noisy.localPort(), &code));
    EXPECT_EQ(code, "42");
    noisy.close();
    ASSERT_TRUE(events.waitDisconnect(noisy.localPort()));
    expectFreshTerminalServed();
}

TEST_F(LinkLoadTest, connectCloseChurn)
{
    std::vector<uint16_t> ports;
    for (int i = 0; i < 300; ++i) {
        const int s = zuvtest::connectLoopback(6500);
        ASSERT_GE(s, 0);
        ports.push_back(zuvtest::localPortOf(s));
        if (i % 3 == 0) {
            linger hard{1, 0}; // some go with a reset, some with a close
            setsockopt(s, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        close(s);
    }
    // Closed ones and reset ones alike are dropped at once. Each is reported both ways or not
    // at all: an end comes for every connect the host took, and none for one it never saw.
    ASSERT_TRUE(allAccepted());
    EXPECT_TRUE(events.pollUntil([&] { return allGone("127.0.0.1", ports); }, 20s));
    events.poll();
    for (uint16_t port : ports) {
        EXPECT_LE(events.connects(port), 1) << port;
        EXPECT_EQ(events.disconnects(port), events.connects(port)) << port;
    }
    EXPECT_EQ(events.disconnected.size(), events.connected.size());
    events.clear();
    expectFreshTerminalServed();
}

TEST_F(LinkLoadTest, resetBurstLeavesRoomForANewTerminal)
{
    // Twice the slots, each connection reset once greeted: none may keep its slot.
    EXPECT_EQ(zuvtest::resetBurst(6500, 1000), 1000);
    FakeTerminal t;
    ASSERT_TRUE(t.connect());
    EXPECT_TRUE(t.waitReceived("#ok", 10s)) << "a new terminal is greeted";
    t.close();
    events.poll();
    events.clear();
    expectFreshTerminalServed();
}

// A connection to the library's port from ip:port, closed at once; false when none was made.
bool connectAndClose(const std::string& ip, uint16_t port)
{
    const int s = zuvtest::boundSocket(SOCK_STREAM | SOCK_CLOEXEC, ip, port);
    if (s < 0)
        return false;
    const sockaddr_in to = zuvtest::ipv4Address("127.0.0.1", 6500);
    const bool made = connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    close(s);
    return made;
}

TEST_F(LinkLoadTest, eventsNameOnlyConnectionsThatExisted)
{
    // Many addresses sharing one source port, each connection closed at once: many end before
    // their handshake runs or before the host takes their connect, and free slots keep the
    // port of their last connection.
    for (int round = 0; round < 3; ++round) {
        const uint16_t port = static_cast<uint16_t>(21000 + round);
        std::set<std::string> made;
        for (int i = 0; i < 400; ++i) {
            const std::string ip =
                "127.1." + std::to_string(i / 200) + "." + std::to_string(1 + i % 200);
            if (connectAndClose(ip, port))
                made.insert(ip);
        }
        ASSERT_EQ(made.size(), 400u) << "round " << round;
        auto gone = [&] {
            char out[512];
            for (const std::string& ip : made)
                if (GetZuvVersion(ip.c_str(), port, out))
                    return false;
            return true;
        };
        ASSERT_TRUE(allAccepted());
        EXPECT_TRUE(events.pollUntil(gone, 30s));
        events.poll();

        std::map<std::string, int> connects, disconnects;
        for (const Event& e : events.connected) {
            EXPECT_EQ(e.port, port) << "connect of " << e.ip;
            EXPECT_TRUE(made.count(e.ip)) << "connect of " << e.ip << ", round " << round;
            ++connects[e.ip];
        }
        for (const Event& e : events.disconnected) {
            EXPECT_EQ(e.port, port) << "disconnect of " << e.ip;
            EXPECT_TRUE(made.count(e.ip)) << "disconnect of " << e.ip << ", round " << round;
            ++disconnects[e.ip];
        }
        for (const std::string& ip : made) {
            EXPECT_LE(connects[ip], 1) << ip;
            EXPECT_EQ(disconnects[ip], connects[ip]) << ip;
        }
        events.clear();
    }
    expectFreshTerminalServed();
}

} // namespace
