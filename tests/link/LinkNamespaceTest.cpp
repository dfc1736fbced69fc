// Discovery and a real MAC address over a veth pair between two network namespaces that
// the test creates and removes itself. The library runs in namespace A, terminals in B.
#include "FakeTerminal.h"
#include "LinkTestSupport.h"
#include "TestSockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <netdb.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace linktest;
using zuvtest::FakeTerminal;

namespace {

const char* const kServerIp = "10.77.0.1";
const char* const kTerminalIp = "10.77.0.2";
const char* const kOtherIp = "10.77.0.3"; // a second address of the terminal side
const char* const kTerminalMac = "02:ab:cd:ef:01:02";

std::string nsA, nsB, vethA, vethB;
std::string skipReason;

bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

void removeNamespaces()
{
    run("ip netns del " + nsA);
    run("ip netns del " + nsB);
}

bool enter(const std::string& name)
{
    const int fd = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    return ok;
}

// Runs the work on a thread of its own inside namespace B; sockets made there stay in B.
void inTerminalNamespace(const std::function<void()>& work)
{
    std::thread([&] {
        ASSERT_TRUE(enter(nsB));
        work();
    }).join();
}

void sendRequest(int s, const std::string& text)
{
    const sockaddr_in to = zuvtest::ipv4Address(kServerIp, 7500);
    sendto(s, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

std::string receiveAnswer(int s, int timeoutMs)
{
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1)
        return std::string();
    char buffer[64];
    const ssize_t n = recv(s, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The address terminals must be told: the host name's first address that is not loopback,
// else the first interface address that is up (here the veth end in namespace A).
uint32_t expectedServerAddress()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    uint32_t address = 0;
    if (getaddrinfo(name, nullptr, &hints, &found) == 0) {
        for (addrinfo* at = found; at && !address; at = at->ai_next) {
            const uint32_t a = reinterpret_cast<sockaddr_in*>(at->ai_addr)->sin_addr.s_addr;
            if ((ntohl(a) >> 24) != 127 && a != 0)
                address = a;
        }
        freeaddrinfo(found);
    }
    return address ? address : inet_addr(kServerIp);
}

class LinkNamespaceTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (geteuid() != 0) {
            skipReason = "needs root to create network namespaces";
            return;
        }
        const std::string id = std::to_string(getpid() % 100000);
        nsA = "zuvlinka" + id;
        nsB = "zuvlinkb" + id;
        vethA = "zva" + id;
        vethB = "zvb" + id;
        const std::vector<std::string> setup = {
            "ip netns add " + nsA,
            "ip netns add " + nsB,
            "ip link add " + vethA + " type veth peer name " + vethB,
            "ip link set " + vethA + " netns " + nsA,
            "ip link set " + vethB + " netns " + nsB,
            "ip -n " + nsB + " link set " + vethB + " address " + kTerminalMac,
            "ip -n " + nsA + " addr add " + kServerIp + "/24 dev " + vethA,
            "ip -n " + nsB + " addr add " + kTerminalIp + "/24 dev " + vethB,
            "ip -n " + nsB + " addr add " + kOtherIp + "/24 dev " + vethB,
            "ip -n " + nsA + " link set lo up",
            "ip -n " + nsB + " link set lo up",
            "ip -n " + nsA + " link set " + vethA + " up",
            "ip -n " + nsB + " link set " + vethB + " up"};
        for (const std::string& command : setup)
            if (!run(command)) {
                skipReason = "cannot set up network namespaces: " + command;
                removeNamespaces();
                return;
            }
        // The whole library lives in namespace A: its threads start from this one.
        if (!enter(nsA)) {
            skipReason = "cannot enter namespace " + nsA;
            removeNamespaces();
            return;
        }
        watch = new WindowWatch();
        startLibrary();
    }

    static void TearDownTestSuite()
    {
        if (skipReason.empty())
            removeNamespaces();
    }

    void SetUp() override
    {
        if (!skipReason.empty())
            GTEST_SKIP() << skipReason;
    }

    static WindowWatch* watch;
};

WindowWatch* LinkNamespaceTest::watch = nullptr;

TEST_F(LinkNamespaceTest, macAddressOfTheVethPeer)
{
    EventLog events;
    inTerminalNamespace([&] {
        FakeTerminal t;
        ASSERT_TRUE(t.connect(kServerIp));
        ASSERT_TRUE(t.waitReceived("#ok", 3s));
        ASSERT_TRUE(events.waitConnect(t.localPort()));
        EXPECT_EQ(events.connected.back().ip, kTerminalIp);
        char out[512];
        ASSERT_EQ(GetMacAddress(kTerminalIp, t.localPort(), out), 1);
        EXPECT_STREQ(out, "02:AB:CD:EF:01:02");
        t.close();
        EXPECT_TRUE(events.waitDisconnect(t.localPort()));
    });

    // The next connection takes the same slot from loopback, where no MAC can be read: it
    // starts with none, and with no version, instead of the last terminal's.
    FakeTerminal local;
    local.setVersion("");
    ASSERT_TRUE(local.connect());
    ASSERT_TRUE(local.waitReceived("#ok", 3s));
    ASSERT_TRUE(events.waitConnect(local.localPort()));
    char out[512];
    ASSERT_EQ(GetMacAddress("127.0.0.1", local.localPort(), out), 1);
    EXPECT_STREQ(out, "");
    ASSERT_EQ(GetZuvVersion("127.0.0.1", local.localPort(), out), 1);
    EXPECT_STREQ(out, "");
    local.close();
    EXPECT_TRUE(events.waitDisconnect(local.localPort()));
}

TEST_F(LinkNamespaceTest, discoveryAnswersTheAddressInTheRequest)
{
    const uint32_t server = expectedServerAddress();
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&server);
    const std::string expected = {'\x02',     char(b[0]), char(b[1]),
                                  char(b[2]), char(b[3]), char(b[0] ^ b[1] ^ b[2] ^ b[3]),
                                  '\x03'};
    inTerminalNamespace([&] {
        const int terminal = zuvtest::boundSocket(SOCK_DGRAM | SOCK_CLOEXEC, kTerminalIp, 7500);
        const int other = zuvtest::boundSocket(SOCK_DGRAM | SOCK_CLOEXEC, kOtherIp, 7500);
        ASSERT_GE(terminal, 0);
        ASSERT_GE(other, 0);

        sendRequest(terminal, kTerminalIp);
        EXPECT_EQ(receiveAnswer(terminal, 2000), expected);

        // Sent from one address, naming another: the answer goes to the one named.
        sendRequest(terminal, kOtherIp);
        EXPECT_EQ(receiveAnswer(other, 2000), expected);
        EXPECT_EQ(receiveAnswer(terminal, 300), "");

        for (const char* bad : {"abc", "0.0.0.0", "255.255.255.255"}) {
            sendRequest(terminal, bad);
            EXPECT_EQ(receiveAnswer(terminal, 500), "") << bad;
        }
        sendRequest(terminal, std::string(64, '1'));
        EXPECT_EQ(receiveAnswer(terminal, 500), "");
        close(terminal);
        close(other);
    });
}

} // namespace
