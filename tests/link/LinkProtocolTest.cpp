// The terminal protocol end to end: fake terminals on 127.0.0.1:6500 against the library,
// driven through its exports as the host drives it.
#include "FakeTerminal.h"
#include "LinkTestSupport.h"
#include "TestSockets.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace linktest;
using zuvtest::FakeTerminal;

namespace {

void pause(Millis time)
{
    eventually([] { return false; }, time);
}

// Keep-alive probes may come at any moment; they are not what these tests look at.
std::string withoutProbes(std::string text)
{
    for (size_t at = text.find("#live?"); at != std::string::npos; at = text.find("#live?"))
        text.erase(at, 6);
    return text;
}

class LinkProtocolTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        watch = new WindowWatch();
        startLibrary();
    }

    void TearDown() override
    {
        // Leave every slot free for the next test: close and wait for the drops.
        for (auto& t : terminals) {
            const uint16_t port = t->localPort();
            const bool open = t->isConnected();
            t->close();
            if (open)
                events.waitDisconnect(port);
        }
        terminals.clear();
        events.poll();
        events.clear();
        watch->drain();
    }

    // A connected terminal whose greeting, version answer and connect event have been seen.
    // Its version text gets a serial number: a reused slot shows its last occupant's version
    // until the new answer comes, and a message sent before that could join the answer.
    FakeTerminal& connected(const std::string& base = FakeTerminal::kDefaultVersion)
    {
        static int serial = 0;
        const std::string version = base + " n" + std::to_string(++serial);
        lastVersion = version;
        terminals.push_back(std::make_unique<FakeTerminal>());
        FakeTerminal& t = *terminals.back();
        t.setVersion(version);
        EXPECT_TRUE(t.connect());
        EXPECT_TRUE(t.waitReceived("#ok", 3s));
        EXPECT_TRUE(events.waitConnect(t.localPort()));
        if (!version.empty()) {
            EXPECT_TRUE(eventually([&] { return versionOf(t) == version; }));
        }
        return t;
    }

    static std::string versionOf(const FakeTerminal& t)
    {
        char out[512];
        std::memset(out, 'x', sizeof out);
        if (!GetZuvVersion("127.0.0.1", t.localPort(), out))
            return "<none>";
        return out;
    }

    static TerminalAddress addressOf(const FakeTerminal& t)
    {
        return linktest::addressOf("127.0.0.1", t.localPort());
    }

    // Waits until the library has posted this many barcode messages (or connects: wParam 0).
    static bool waitPosts(int count, bool barcodes = true)
    {
        zuvlink::PostedMessage m;
        for (int seen = 0; seen < count;) {
            if (!watch->next(&m, 5s))
                return false;
            if ((m.wParam != 0) == barcodes)
                ++seen;
        }
        return true;
    }

    static WindowWatch* watch;
    std::string lastVersion; // of the last terminal connected()
    EventLog events;
    std::vector<std::unique_ptr<FakeTerminal>> terminals;
};

WindowWatch* LinkProtocolTest::watch = nullptr;

TEST_F(LinkProtocolTest, greetsAndReportsConnection)
{
    watch->drain();
    FakeTerminal& t = connected();
    EXPECT_EQ(t.received().substr(0, 3), "#ok");
    ASSERT_EQ(events.connected.size(), 1u);
    EXPECT_EQ(events.connected[0].ip, "127.0.0.1");
    // The connection is announced to the host window with both parameters 0.
    zuvlink::PostedMessage m;
    ASSERT_TRUE(watch->next(&m));
    EXPECT_EQ(m.window, kFakeWindow);
    EXPECT_EQ(m.message, 0x40Au);
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_EQ(m.lParam, 0);
}

TEST_F(LinkProtocolTest, firstTerminalGetsTheFirstSlotAgainAfterItLeft)
{
    // Barcodes are reported in slot order, which makes the slot order visible.
    FakeTerminal& first = connected();
    FakeTerminal& second = connected();
    watch->drain();
    second.scan("222");
    first.scan("111");
    ASSERT_TRUE(waitPosts(2));
    ASSERT_TRUE(events.pollUntil([&] { return events.barcodes.size() == 2; }));
    EXPECT_EQ(events.barcodes[0].code, "111");
    EXPECT_EQ(events.barcodes[1].code, "222");

    const uint16_t old = first.localPort();
    first.close();
    ASSERT_TRUE(events.waitDisconnect(old));
    FakeTerminal& third = connected();
    events.barcodes.clear();
    watch->drain();
    second.scan("222");
    third.scan("333");
    ASSERT_TRUE(waitPosts(2));
    ASSERT_TRUE(events.pollUntil([&] { return events.barcodes.size() == 2; }));
    EXPECT_EQ(events.barcodes[0].code, "333");
}

TEST_F(LinkProtocolTest, barcodesComeOutInSlotOrderAndOnlyOnce)
{
    std::vector<FakeTerminal*> t;
    for (int i = 0; i < 8; ++i)
        t.push_back(&connected());
    watch->drain();
    t[7]->scan("7777");
    t[3]->scan("3333");
    ASSERT_TRUE(waitPosts(2)); // both land before the host polls
    TerminalAddress a{};
    char code[256];
    ASSERT_EQ(bReceiveBarcode(&a, code), 1);
    EXPECT_STREQ(code, "3333");
    EXPECT_EQ(a.port, t[3]->localPort());
    EXPECT_EQ(ipText(a), "127.0.0.1");
    ASSERT_EQ(bReceiveBarcode(&a, code), 1);
    EXPECT_STREQ(code, "7777");
    EXPECT_EQ(bReceiveBarcode(&a, code), 0);
}

TEST_F(LinkProtocolTest, laterBarcodeReplacesAPendingOne)
{
    FakeTerminal& t = connected();
    watch->drain();
    t.scan("1111");
    ASSERT_TRUE(waitPosts(1));
    t.scan("2222");
    ASSERT_TRUE(waitPosts(1));
    std::string code;
    ASSERT_TRUE(events.waitBarcode(t.localPort(), &code));
    EXPECT_EQ(code, "2222");
    EXPECT_FALSE(events.waitBarcode(t.localPort(), &code, 200ms));
}

TEST_F(LinkProtocolTest, barcodeIsPostedWithItsNotice)
{
    FakeTerminal& t = connected();
    watch->drain();
    t.scan("7891234567890");
    zuvlink::PostedMessage m;
    ASSERT_TRUE(watch->next(&m));
    // Length of "127.0.0.1" plus 30, the address, length of the code plus 30, the code.
    const std::string notice =
        std::string(1, char(9 + 30)) + "127.0.0.1" + char(13 + 30) + "7891234567890";
    EXPECT_EQ(m.message, 0x40Au);
    EXPECT_EQ(m.window, kFakeWindow);
    EXPECT_NE(m.wParam, 0u);
    EXPECT_EQ(m.lParam, static_cast<int64_t>(notice.size()));
    EXPECT_EQ(std::string(m.attached, m.attachedSize), notice);
}

TEST_F(LinkProtocolTest, barcodeBeforeTheHostTookTheConnectRemovesTheConnect)
{
    watch->drain();
    terminals.push_back(std::make_unique<FakeTerminal>());
    FakeTerminal& t = *terminals.back();
    t.setVersion("zuv5000|before the host");
    ASSERT_TRUE(t.connect());
    ASSERT_TRUE(t.waitReceived("#ok", 3s));
    ASSERT_TRUE(waitPosts(1, false)); // the connect is queued
    ASSERT_TRUE(eventually([&] { return versionOf(t) == "zuv5000|before the host"; }));
    t.scan("555");
    ASSERT_TRUE(waitPosts(1)); // the barcode is in before the host polls
    std::string code;
    ASSERT_TRUE(events.waitBarcode(t.localPort(), &code));
    EXPECT_EQ(code, "555");
    EXPECT_EQ(events.connects(t.localPort()), 0);
}

TEST_F(LinkProtocolTest, connectsComeOutLowestSlotFirst)
{
    std::vector<FakeTerminal*> t;
    for (int i = 0; i < 6; ++i)
        t.push_back(&connected());
    // Free slot 5, fill it, then free slot 2 and fill it, all before the host polls.
    t[5]->close();
    ASSERT_TRUE(events.waitDisconnect(t[5]->localPort()));
    watch->drain();
    auto newcomer = [&] {
        terminals.push_back(std::make_unique<FakeTerminal>());
        FakeTerminal& n = *terminals.back();
        EXPECT_TRUE(n.connect());
        EXPECT_TRUE(n.waitReceived("#ok", 3s));
        EXPECT_TRUE(waitPosts(1, false)); // its connect is queued
        return n.localPort();
    };
    const uint16_t inSlot5 = newcomer();
    t[2]->close();
    ASSERT_TRUE(waitPosts(1, false)); // the close of slot 2
    // As the host does, the end of slot 2's connection is taken before its next connect.
    TerminalAddress a{};
    ASSERT_EQ(bDisconnect(&a), 1);
    EXPECT_EQ(a.port, t[2]->localPort());
    const uint16_t inSlot2 = newcomer();
    ASSERT_EQ(bConnect(&a), 1);
    EXPECT_EQ(a.port, inSlot2);
    ASSERT_EQ(bConnect(&a), 1);
    EXPECT_EQ(a.port, inSlot5);
    EXPECT_EQ(bConnect(&a), 0);
}

TEST_F(LinkProtocolTest, reusedSlotStartsWithoutThePreviousVersion)
{
    FakeTerminal& before = connected("zuv4700|before");
    before.close();
    ASSERT_TRUE(events.waitDisconnect(before.localPort()));

    terminals.push_back(std::make_unique<FakeTerminal>());
    FakeTerminal& silent = *terminals.back();
    silent.setVersion(""); // greeted, but gives no version answer
    ASSERT_TRUE(silent.connect());
    ASSERT_TRUE(silent.waitReceived("#ok", 3s));
    ASSERT_TRUE(events.waitConnect(silent.localPort()));
    // Not the older generation of the slot's last terminal: the newer push goes out.
    EXPECT_EQ(versionOf(silent), "");
    EXPECT_EQ(SendConfiguration("127.0.0.1", silent.localPort(), "1.1.1.1", "2.2.2.2", "m", "",
                                "", "", "", "5"),
              1);
    EXPECT_TRUE(silent.waitReceived("#rconfig2", 2s)) << silent.received();
    ASSERT_TRUE(silent.sendRaw("zuv5000|after"));
    EXPECT_TRUE(eventually([&] { return versionOf(silent) == "zuv5000|after"; }));
}

TEST_F(LinkProtocolTest, closedConnectionsAreReportedInOrder)
{
    FakeTerminal& a = connected();
    FakeTerminal& b = connected();
    FakeTerminal& c = connected();
    const uint16_t pa = a.localPort(), pb = b.localPort(), pc = c.localPort();
    b.close();
    ASSERT_TRUE(events.waitDisconnect(pb));
    c.close();
    ASSERT_TRUE(events.waitDisconnect(pc));
    a.close();
    ASSERT_TRUE(events.waitDisconnect(pa));
    ASSERT_EQ(events.disconnected.size(), 3u);
    EXPECT_EQ(events.disconnected[0].port, pb);
    EXPECT_EQ(events.disconnected[1].port, pc);
    EXPECT_EQ(events.disconnected[2].port, pa);
    EXPECT_EQ(events.disconnected[0].ip, "127.0.0.1");
    // A closed terminal is found no more.
    char out[512];
    EXPECT_EQ(GetZuvVersion("127.0.0.1", pb, out), 0);
}

TEST_F(LinkProtocolTest, versionAndMacQueries)
{
    FakeTerminal& t = connected("zuv5000|v2.1#");
    char out[512];
    std::memset(out, 'x', sizeof out);
    ASSERT_EQ(GetZuvVersion("127.0.0.1", t.localPort(), out), 1);
    EXPECT_EQ(std::string(out), lastVersion);
    // Filled up with zero bytes to 256, nothing written beyond.
    EXPECT_EQ(out[255], '\0');
    EXPECT_EQ(out[256], 'x');

    // A loopback peer has no ARP entry: its MAC stays unread, the slot is still found.
    std::memset(out, 'x', sizeof out);
    ASSERT_EQ(GetMacAddress("127.0.0.1", t.localPort(), out), 1);
    EXPECT_EQ(out[255], '\0');
    EXPECT_EQ(out[256], 'x');

    ASSERT_EQ(SetZuvVersion("127.0.0.1", t.localPort(), "zuv4701|v9"), 1);
    EXPECT_EQ(versionOf(t), "zuv4701|v9");
    // No traffic for any of these.
    EXPECT_EQ(withoutProbes(t.received()), "#ok");
}

TEST_F(LinkProtocolTest, unknownTerminalLeavesBuffersUntouched)
{
    FakeTerminal& t = connected();
    char out[512];
    std::memset(out, 'x', sizeof out);
    const uint16_t other = static_cast<uint16_t>(t.localPort() + 1);
    EXPECT_EQ(GetZuvVersion("127.0.0.1", other, out), 0);
    EXPECT_EQ(GetMacAddress("127.0.0.1", other, out), 0);
    EXPECT_EQ(GetZuvVersion("127.0.0.10", t.localPort(), out), 0);
    EXPECT_EQ(SetZuvVersion("127.0.0.1", other, "zuv"), 0);
    EXPECT_EQ(out[0], 'x');
    TerminalAddress nobody = linktest::addressOf("127.0.0.1", other);
    char l1[] = "A", l2[] = "B";
    EXPECT_EQ(bSendProdPriceZR40K(&nobody, l1, l2), 0);
    EXPECT_EQ(bSendPriceNew(&nobody, l1, l2, nullptr, nullptr), 0);
    EXPECT_EQ(bSendProdNotFound(&nobody), 0);
    EXPECT_EQ(CloseTerminal(&nobody), 0);
    EXPECT_EQ(GetConfiguration("127.0.0.1", other, out), 0);
    EXPECT_EQ(out[0], 'x');
}

struct PriceCase
{
    const char* name;
    std::string l1, l2, l3, l4;
    bool fourLines;
    std::string expected; // empty: nothing is sent and the call fails
};

class PriceAnswerTest : public LinkProtocolTest, public testing::WithParamInterface<PriceCase>
{
};

TEST_P(PriceAnswerTest, sendsTheLinesAsTheTerminalShowsThem)
{
    const PriceCase& c = GetParam();
    FakeTerminal& t = connected();
    TerminalAddress to = addressOf(t);
    std::vector<char> l1(c.l1.begin(), c.l1.end()), l2(c.l2.begin(), c.l2.end()),
        l3(c.l3.begin(), c.l3.end()), l4(c.l4.begin(), c.l4.end());
    for (auto* v : {&l1, &l2, &l3, &l4})
        v->push_back('\0');
    const int sent = c.fourLines ? bSendPriceNew(&to, l1.data(), l2.data(), l3.data(), l4.data())
                                 : bSendProdPriceZR40K(&to, l1.data(), l2.data());
    if (c.expected.empty()) {
        EXPECT_EQ(sent, 0);
        EXPECT_FALSE(t.waitReceived("|", 300ms));
        return;
    }
    EXPECT_EQ(sent, 1);
    ASSERT_TRUE(t.waitReceived(c.expected, 2s)) << t.received();
    EXPECT_EQ(withoutProbes(t.received()), "#ok" + c.expected);
}

const std::string s40(40, 'a'), s41(41, 'b'), s20(20, 'b');

INSTANTIATE_TEST_SUITE_P(
    Forms, PriceAnswerTest,
    testing::Values(PriceCase{"two", "ARROZ 5KG", "R$ 21,90", "", "", false, "#ARROZ 5KG|R$ 21,90"},
                    PriceCase{"fourAll", "A", "B", "C", "D", true, "#A|B|C|D"},
                    PriceCase{"fourNoFourth", "A", "B", "C", "", true, "#A|B|C"},
                    PriceCase{"fourNoThird", "A", "B", "", "D", true, "#A|B| |D"},
                    PriceCase{"fourOnlyTwo", "A", "B", "", "", true, "#A|B"},
                    PriceCase{"line40Whole", s40, "B", "", "", false, "#" + s40 + "|B"},
                    PriceCase{"line41Cut", s41, "B", "", "", false, "#" + s20 + "|B"},
                    PriceCase{"line41CutFour", "A", "B", s41, s41, true, "#A|B|" + s20 + "|" + s20},
                    PriceCase{"emptySecond", "A", "", "", "", false, ""},
                    PriceCase{"emptyFirstFour", "", "B", "C", "D", true, ""}),
    [](const testing::TestParamInfo<PriceCase>& info) { return std::string(info.param.name); });

TEST_F(LinkProtocolTest, lineRuleShortensTheCallersText)
{
    FakeTerminal& t = connected();
    TerminalAddress to = addressOf(t);
    std::string longLine(41, 'z');
    std::vector<char> l1(longLine.begin(), longLine.end());
    l1.push_back('\0');
    char l2[] = "B";
    ASSERT_EQ(bSendProdPriceZR40K(&to, l1.data(), l2), 1);
    EXPECT_EQ(std::strlen(l1.data()), 20u);
}

TEST_F(LinkProtocolTest, notFoundAnswer)
{
    FakeTerminal& t = connected();
    TerminalAddress to = addressOf(t);
    ASSERT_EQ(bSendProdNotFound(&to), 1);
    ASSERT_TRUE(t.waitReceived("#nfound", 2s));
    EXPECT_EQ(withoutProbes(t.received()), "#ok#nfound");
}

TEST_F(LinkProtocolTest, twoLinePriceByAddressText)
{
    FakeTerminal& t = connected();
    char l1[] = "X", l2[] = "Y";
    ASSERT_EQ(SendPrice("127.0.0.1", t.localPort(), l1, l2), 1);
    ASSERT_TRUE(t.waitReceived("#X|Y", 2s));
}

TEST_F(LinkProtocolTest, olderConfigurationPushHasSevenFieldsAndTheRawDisplayTime)
{
    FakeTerminal& t = connected("zuv4700|1.0");
    ASSERT_EQ(SendConfigurationNew("127.0.0.1", t.localPort(), "192.168.0.50", "192.168.0.10",
                                   "255.255.255.0", "PROMO", "", "", "", "5", "192.168.0.1", "L5",
                                   "L6", "L7", "L8", "50", true, true, "ssid", "4", "pw"),
              1);
    const std::string expected = "#rconfig<192.168.0.10<192.168.0.50=255.255.255.05PROMO0005";
    ASSERT_TRUE(t.waitReceived(expected, 2s)) << t.received();
    EXPECT_EQ(withoutProbes(t.received()), "#ok" + expected);
}

TEST_F(LinkProtocolTest, newerConfigurationPushCapsEveryValue)
{
    FakeTerminal& t = connected("zuv4700|1.0");
    // The generation follows the version text: "4701" is the newer one.
    ASSERT_EQ(SetZuvVersion("127.0.0.1", t.localPort(), "zuv4701|1.0"), 1);
    const std::string line25(25, 'L'), password70(70, 'p');
    ASSERT_EQ(SendConfigurationNew("127.0.0.1", t.localPort(), "192.168.0.50", "192.168.0.10",
                                   "255.255.255.0", line25.c_str(), "2", "3", "4", "5",
                                   "192.168.0.1", "6", "7", "8", "9", "123", true, false,
                                   "minha-rede", "4", password70.c_str()),
              1);
    const std::string expected = std::string("#rconfig2") + "<192.168.0.50" + "<192.168.0.10" +
                                 ";192.168.0.1" + "=255.255.255.0" + "D" + std::string(20, 'L') +
                                 "12" + "13" + "14" + "16" + "17" + "18" + "19" + "15" + "212" +
                                 "11" + "10" + ":minha-rede" + "14" + "o" + std::string(63, 'p');
    ASSERT_TRUE(t.waitReceived(expected, 2s)) << t.received();
    EXPECT_EQ(withoutProbes(t.received()), "#ok" + expected);
}

TEST_F(LinkProtocolTest, shortConfigurationPushHasEmptyNewerFields)
{
    FakeTerminal& t = connected();
    ASSERT_EQ(SendConfiguration("127.0.0.1", t.localPort(), "10.0.0.7", "10.0.0.1", "255.0.0.0",
                                "A", "B", "C", "D", "7"),
              1);
    // Gateway, lines 5 to 8, contrast, SSID, protocol and password empty; both flags "0".
    const std::string expected = std::string("#rconfig2") + "810.0.0.7" + "810.0.0.1" + "0" +
                                 "9255.0.0.0" + "1A1B1C1D" + "0000" + "17" + "0" + "10" + "10" +
                                 "0" + "0" + "0";
    ASSERT_TRUE(t.waitReceived(expected, 2s)) << t.received();
}

TEST_F(LinkProtocolTest, configurationPushRefusals)
{
    FakeTerminal& t = connected();
    const uint16_t p = t.localPort();
    // A required value missing, no address, an unknown terminal, a message past 511 bytes.
    EXPECT_EQ(SendConfigurationNew("127.0.0.1", p, "1.1.1.1", nullptr, "m", "", "", "", "", "5", "",
                                   "", "", "", "", "", false, false, "", "", ""),
              0);
    EXPECT_EQ(SendConfigurationNew("", p, "1.1.1.1", "2.2.2.2", "m", "", "", "", "", "5", "", "",
                                   "", "", "", "", false, false, "", "", ""),
              0);
    EXPECT_EQ(SendConfigurationNew("127.0.0.1", p + 1, "1.1.1.1", "2.2.2.2", "m", "", "", "", "",
                                   "5", "", "", "", "", "", "", false, false, "", "", ""),
              0);
    const std::string longTime(100, '9'), longProtocol(100, '4');
    EXPECT_EQ(SendConfigurationNew(
                  "127.0.0.1", p, "192.168.100.100", "192.168.100.101", "255.255.255.255",
                  std::string(20, 'a').c_str(), std::string(20, 'b').c_str(),
                  std::string(20, 'c').c_str(), std::string(20, 'd').c_str(), longTime.c_str(),
                  "192.168.100.102", std::string(20, 'e').c_str(), std::string(20, 'f').c_str(),
                  std::string(20, 'g').c_str(), std::string(20, 'h').c_str(), "99", true, true,
                  std::string(32, 's').c_str(), longProtocol.c_str(), std::string(63, 'p').c_str()),
              0);
    EXPECT_FALSE(t.waitReceived("config", 300ms));
}

struct LongFieldCase
{
    const char* name;
    size_t timeSize, protocolSize; // display time and security protocol, the uncapped values
    int result;                    // 0: refused, nothing sent
};

class LongFieldTest : public LinkProtocolTest, public testing::WithParamInterface<LongFieldCase>
{
};

TEST_P(LongFieldTest, pushIsRefusedWhenAFieldOutgrowsItsLengthCharacter)
{
    const LongFieldCase& c = GetParam();
    FakeTerminal& t = connected();
    const std::string time(c.timeSize, '9'), protocol(c.protocolSize, '4');
    EXPECT_EQ(SendConfigurationNew("127.0.0.1", t.localPort(), "10.0.0.7", "10.0.0.1", "255.0.0.0",
                                   "A", "", "", "", time.c_str(), "", "", "", "", "", "", false,
                                   false, "", protocol.c_str(), ""),
              c.result);
    if (c.result == 0) {
        EXPECT_FALSE(t.waitReceived("#rconfig", 300ms)) << t.received();
        return;
    }
    ASSERT_TRUE(t.waitReceived(std::string(1, char(0x30 + c.timeSize)) + time, 2s));
    EXPECT_EQ(t.count("#rconfig2"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LongFieldTest,
    testing::Values(LongFieldCase{"timeWrapsItsLength", 250, 1, 0},
                    LongFieldCase{"protocolWrapsItsLength", 1, 250, 0},
                    LongFieldCase{"timePastSevenBits", 80, 1, 0},
                    LongFieldCase{"timeLongestThatFits", 79, 1, 1}),
    [](const testing::TestParamInfo<LongFieldCase>& info) { return std::string(info.param.name); });

TEST_F(LinkProtocolTest, queryTakesNoAnswerFromTheNextConnectionInTheSlot)
{
    FakeTerminal& asked = connected();
    asked.setConfig2Answer(""); // never answers
    char out[512] = "untouched";
    std::atomic<int> result{-1};
    std::thread query([&] { result = GetConfiguration("127.0.0.1", asked.localPort(), out); });
    EXPECT_TRUE(asked.waitReceived("#config2", 3s));
    asked.close();
    ASSERT_TRUE(events.waitDisconnect(asked.localPort()));

    // Another terminal takes the freed slot and sends a configuration answer of its own.
    FakeTerminal& next = connected();
    ASSERT_TRUE(next.sendRaw(FakeTerminal::config2Answer(
        {"10.9.9.9", "10.0.0.1", "", "255.0.0.0", "NEXT", "", "", "", "", "", "", "", "5", "",
         "0", "0", "", "", ""})));
    query.join();
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(out, "untouched");
}

// Standard output replaced by a pipe that is already full, until restore().
class FullStandardOutput
{
public:
    FullStandardOutput()
    {
        // A writer still stuck on the pipe when it goes gets EPIPE: that must end in this
        // test's checks, not kill the run. Left so: such a writer may wake after restore().
        std::signal(SIGPIPE, SIG_IGN);
        std::fflush(stdout);
        saved = dup(1);
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        const std::string block(4096, 'f');
        for (int i = 0; i < 4096 && write(ends[1], block.data(), block.size()) > 0; ++i) {
        }
        for (int i = 0; i < 8192 && write(ends[1], "f", 1) > 0; ++i) {
        }
        fcntl(ends[1], F_SETFL, 0); // blocking, as a plain standard output is
        dup2(ends[1], 1);
    }
    ~FullStandardOutput() { restore(); }

    // Empties the pipe, so that a writer stuck on it goes on, and puts the old output back.
    void restore()
    {
        if (saved < 0)
            return;
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        char buffer[4096];
        for (int i = 0; i < 4096 && read(ends[0], buffer, sizeof buffer) > 0; ++i) {
        }
        dup2(saved, 1);
        for (int fd : {saved, ends[0], ends[1]})
            close(fd);
        saved = -1;
    }

private:
    int saved = -1;
    int ends[2] = {-1, -1};
};

TEST_F(LinkProtocolTest, stalledStandardOutputHoldsUpNothing)
{
    // The pushed terminal holds the lowest slot, which every scan passes first.
    FakeTerminal& pushed = connected();
    FakeTerminal& other = connected();
    struct
    {
        int push = -1, query = -1, version = -1;
        bool greeted = false, barcode = false;
    } seen;
    std::atomic<bool> done{false};
    FullStandardOutput output;
    // Nothing here may report a failure while standard output is the full pipe.
    std::thread host([&] {
        seen.push = SendConfiguration("127.0.0.1", pushed.localPort(), "10.0.0.7", "10.0.0.1",
                                      "255.0.0.0", "A", "B", "C", "D", "5");
        FakeTerminal fresh;
        seen.greeted = fresh.connect() && fresh.waitReceived("#ok", 5s);
        std::string code;
        seen.barcode = other.scan("789") && events.waitBarcode(other.localPort(), &code, 5s) &&
                       code == "789";
        char out[512];
        seen.version = GetZuvVersion("127.0.0.1", other.localPort(), out);
        seen.query = GetConfiguration("127.0.0.1", other.localPort(), out);
        done = true;
    });
    const bool inTime = eventually([&] { return done.load(); }, 30s);
    output.restore();
    host.join();
    EXPECT_TRUE(inTime);
    EXPECT_EQ(seen.push, 1);
    EXPECT_TRUE(pushed.waitReceived("#rconfig2", 2s));
    EXPECT_TRUE(seen.greeted);
    EXPECT_TRUE(seen.barcode);
    EXPECT_EQ(seen.version, 1);
    EXPECT_EQ(seen.query, 1);
}

TEST_F(LinkProtocolTest, configurationQueryFollowsTheGeneration)
{
    FakeTerminal& older = connected("zuv4700|1.0");
    FakeTerminal& newer = connected("zuv5000|1.0");
    const std::string olderAnswer = FakeTerminal::configAnswer(
        {"192.168.0.10", "192.168.0.50", "255.255.255.0", "PROMO", "", "", ""}, '5');
    older.setConfigAnswer(olderAnswer);
    char out[512];
    ASSERT_EQ(GetConfiguration("127.0.0.1", older.localPort(), out), 1);
    EXPECT_EQ(std::string(out), olderAnswer);
    EXPECT_EQ(older.count("#config2"), 0);
    EXPECT_EQ(older.count("#config"), 1);

    ASSERT_EQ(GetConfiguration("127.0.0.1", newer.localPort(), out), 1);
    EXPECT_EQ(newer.count("#config2"), 1);
    EXPECT_EQ(std::string(out).substr(0, 8), "#config2");

    // The generation probe always asks the newer question.
    ASSERT_EQ(TestZuv4700NewVersion("127.0.0.1", older.localPort(), out), 1);
    EXPECT_EQ(older.count("#config2"), 1);
    EXPECT_EQ(std::string(out).substr(0, 8), "#config2");
}

TEST_F(LinkProtocolTest, olderQueryIsParsedIntoItsBuffers)
{
    FakeTerminal& t = connected("zuv4700|1.0");
    t.setConfigAnswer(FakeTerminal::configAnswer(
        {"192.168.0.10", "192.168.0.50", "255.255.255.0", "PROMO", "L2", "", "L4"}, '7'));
    char b[13][80];
    std::memset(b, 'x', sizeof b);
    ASSERT_EQ(GetConfigurationNew("127.0.0.1", t.localPort(), b[0], b[1], b[2], b[3], b[4], b[5],
                                  b[6], b[7], b[8], b[9], b[10], b[11], b[12]),
              1);
    EXPECT_STREQ(b[0], "192.168.0.50"); // argument 3 is the terminal's own address
    EXPECT_STREQ(b[1], "192.168.0.10");
    EXPECT_STREQ(b[2], "255.255.255.0");
    EXPECT_STREQ(b[3], "PROMO");
    EXPECT_STREQ(b[4], "L2");
    EXPECT_STREQ(b[5], "");
    EXPECT_STREQ(b[6], "L4");
    EXPECT_STREQ(b[7], "7");
    for (int i = 8; i < 13; ++i)
        EXPECT_STREQ(b[i], "");
}

TEST_F(LinkProtocolTest, unansweredQueryFailsAndALateAnswerServesTheNextOne)
{
    FakeTerminal& t = connected();
    const std::string answer = FakeTerminal::config2Answer(
        {"10.0.0.7", "10.0.0.1", "10.0.0.254", "255.0.0.0", "1", "2", "3", "4", "5", "6", "7", "8",
         "5", "40", "1", "0", "rede", "2", "segredo"});
    t.setConfig2Answer(answer);
    t.setAnswerDelay(10500ms);
    char out[512] = "untouched";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TestZuv4700NewVersion("127.0.0.1", t.localPort(), out), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 9500ms);
    EXPECT_LE(waited, 11500ms);
    // The answer arrives after the query gave up and is kept; the next query takes it at once.
    ASSERT_TRUE(t.waitReceived("#config2", 1s));
    pause(1500ms); // it is due 10.5 s after the query
    t.setConfig2Answer("");
    const auto again = std::chrono::steady_clock::now();
    ASSERT_EQ(TestZuv4700NewVersion("127.0.0.1", t.localPort(), out), 1);
    EXPECT_LE(std::chrono::steady_clock::now() - again, 300ms);
    EXPECT_EQ(std::string(out), answer);
}

TEST_F(LinkProtocolTest, closeTerminalDropsAndReports)
{
    FakeTerminal& t = connected();
    TerminalAddress which = addressOf(t);
    ASSERT_EQ(CloseTerminal(&which), 1);
    EXPECT_TRUE(t.waitClosedByServer(2s));
    EXPECT_TRUE(events.waitDisconnect(t.localPort()));
    EXPECT_EQ(CloseTerminal(&which), 0);
}

TEST_F(LinkProtocolTest, resetTerminalIsDroppedAtOnceAndMayReconnectFromItsPort)
{
    FakeTerminal& old = connected();
    const uint16_t port = old.localPort();
    // A terminal that lost power mid-connection: the failed receive ends the connection,
    // without waiting for the keep-alive timeout.
    old.reset();
    ASSERT_TRUE(events.waitDisconnect(port, 5s));
    EXPECT_EQ(events.disconnected.back().ip, "127.0.0.1");

    terminals.push_back(std::make_unique<FakeTerminal>());
    FakeTerminal& again = *terminals.back();
    again.setVersion("zuv5000|again");
    ASSERT_TRUE(again.connect("127.0.0.1", 6500, port));
    ASSERT_TRUE(again.waitReceived("#ok", 3s));
    ASSERT_TRUE(eventually([&] { return versionOf(again) == "zuv5000|again"; }));
    ASSERT_TRUE(events.pollUntil([&] { return events.connects(port) == 2; }));
    EXPECT_EQ(events.disconnects(port), 1);
    // The new connection is the one served.
    again.scan("42");
    std::string code;
    ASSERT_TRUE(events.waitBarcode(port, &code));
    EXPECT_EQ(code, "42");
}

TEST_F(LinkProtocolTest, newSourcePortKeepsBothSlots)
{
    FakeTerminal& a = connected();
    FakeTerminal& b = connected();
    // The same address from another port is another terminal: the first is not dropped, and
    // both are still read.
    EXPECT_FALSE(events.waitDisconnect(a.localPort(), 500ms));
    a.scan("11");
    b.scan("22");
    std::string code;
    ASSERT_TRUE(events.waitBarcode(a.localPort(), &code));
    EXPECT_EQ(code, "11");
    ASSERT_TRUE(events.waitBarcode(b.localPort(), &code));
    EXPECT_EQ(code, "22");
    EXPECT_EQ(events.disconnects(a.localPort()), 0);
    EXPECT_EQ(events.disconnects(b.localPort()), 0);
    char out[512];
    EXPECT_EQ(GetZuvVersion("127.0.0.1", a.localPort(), out), 1);
    EXPECT_EQ(GetZuvVersion("127.0.0.1", b.localPort(), out), 1);
}

// --- a terminal that stops reading -------------------------------------------------------------

enum class Outgoing { FourLinePrice, TwoLinePrice, NotFound, Push };

struct FullSocketCase
{
    const char* name;
    Outgoing kind;
};

class FullSocketTest : public LinkProtocolTest, public testing::WithParamInterface<FullSocketCase>
{
protected:
    void TearDown() override
    {
        if (reader >= 0) {
            close(reader);
            events.waitDisconnect(port);
        }
        LinkProtocolTest::TearDown();
    }

    // Sends message number i of the kind; `expected` gets its bytes as the terminal must see them.
    bool send(Outgoing kind, int i, std::string& expected)
    {
        TerminalAddress to = linktest::addressOf("127.0.0.1", port);
        const std::string n = std::to_string(100000 + i);
        std::string l1 = "ARROZ TIPO 1 " + n, l2 = "R$ 9,99 " + n, l3 = "ATACADO 8,99 " + n,
                    l4 = "IMPOSTOS 1,23 " + n;
        switch (kind) {
        case Outgoing::FourLinePrice:
            expected = "#" + l1 + "|" + l2 + "|" + l3 + "|" + l4;
            return bSendPriceNew(&to, &l1[0], &l2[0], &l3[0], &l4[0]) == 1;
        case Outgoing::TwoLinePrice:
            expected = "#" + l1 + "|" + l2;
            return bSendProdPriceZR40K(&to, &l1[0], &l2[0]) == 1;
        case Outgoing::NotFound:
            expected = "#nfound";
            return bSendProdNotFound(&to) == 1;
        case Outgoing::Push:
            break;
        }
        const std::string line = "L" + n;
        expected = "#rconfig2" + FakeTerminal::encodeField("10.0.0.7") +
                   FakeTerminal::encodeField("10.0.0.1") + FakeTerminal::encodeField("") +
                   FakeTerminal::encodeField("255.0.0.0") + FakeTerminal::encodeField(line);
        for (int field = 0; field < 7; ++field)
            expected += FakeTerminal::encodeField("");
        expected += FakeTerminal::encodeField("5") + FakeTerminal::encodeField("") +
                    FakeTerminal::encodeField("0") + FakeTerminal::encodeField("0");
        for (int field = 0; field < 3; ++field)
            expected += FakeTerminal::encodeField("");
        return SendConfiguration("127.0.0.1", port, "10.0.0.7", "10.0.0.1", "255.0.0.0",
                                 line.c_str(), "", "", "", "5") == 1;
    }

    // One wait of up to `wait` for bytes, and what came.
    bool readOnce(std::string& into, int waitMs)
    {
        pollfd p{reader, POLLIN, 0};
        if (::poll(&p, 1, waitMs) != 1)
            return false;
        char buffer[4096];
        const ssize_t n = recv(reader, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            into.append(buffer, static_cast<size_t>(n));
        return n > 0;
    }

    // Reads until `tail` is in (at most 10 s).
    bool readUntil(const std::string& tail, std::string& into)
    {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (into.find(tail) == std::string::npos && std::chrono::steady_clock::now() < end)
            readOnce(into, 100);
        return into.find(tail) != std::string::npos;
    }

    // Reads what the server has sent so far.
    void readAll(std::string& into)
    {
        for (int i = 0; i < 100000 && readOnce(into, 50); ++i) {
        }
    }

    int reader = -1;
    uint16_t port = 0;
};

// A terminal that does not read (a small receive buffer, never emptied) fills the server's
// socket: each answer or push then goes out whole, or not at all, and the send that did not
// fit is reported failed. Once the terminal reads again, its stream holds whole messages only.
TEST_P(FullSocketTest, messagesGoOutWholeOrNotAtAll)
{
    const Outgoing kind = GetParam().kind;
    reader = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(reader, 0);
    const int small = 2048;
    setsockopt(reader, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const sockaddr_in server = zuvtest::ipv4Address("127.0.0.1", 6500);
    ASSERT_EQ(connect(reader, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
    port = zuvtest::localPortOf(reader);
    ASSERT_TRUE(events.waitConnect(port));

    // The pushes' echoes on standard output are not what this test looks at.
    std::fflush(stdout);
    const int savedOutput = dup(1);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(nowhere, 1);
    struct Attempt
    {
        std::string bytes;
        bool sent;
    };
    // Fills the socket a few times over, reading it empty in between.
    std::vector<Attempt> attempts;
    std::string stream;
    int fills = 0;
    for (int round = 0, i = 0; round < 4; ++round) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        int failures = 0;
        for (; failures < 3 && std::chrono::steady_clock::now() < end; ++i) {
            Attempt attempt;
            attempt.sent = send(kind, i, attempt.bytes);
            failures += attempt.sent ? 0 : 1;
            attempts.push_back(attempt);
        }
        fills += failures > 0;
        readAll(stream);
    }
    std::fflush(stdout);
    dup2(savedOutput, 1);
    close(savedOutput);
    close(nowhere);
    ASSERT_EQ(fills, 4) << "the server's socket did not fill";

    // The terminal reads again; a price sent then is delivered after all the others.
    Attempt last;
    ASSERT_TRUE(eventually(
        [&] {
            readAll(stream);
            last.sent = send(Outgoing::FourLinePrice, 999999, last.bytes);
            return last.sent;
        },
        10s));
    attempts.push_back(last);
    ASSERT_TRUE(readUntil(last.bytes, stream));
    stream = withoutProbes(stream);
    ASSERT_EQ(stream.compare(0, 3, "#ok"), 0);
    // Every message sent is there, in order; one that failed is there whole or not at all.
    // (A run of equal messages is there as often as it was sent, or up to as often as tried.)
    size_t at = 3;
    for (size_t k = 0; k < attempts.size();) {
        const std::string& bytes = attempts[k].bytes;
        size_t end = k, sent = 0, copies = 0;
        for (; end < attempts.size() && attempts[end].bytes == bytes; ++end)
            sent += attempts[end].sent ? 1 : 0;
        for (; copies < end - k && stream.compare(at, bytes.size(), bytes) == 0; ++copies)
            at += bytes.size();
        ASSERT_GE(copies, sent) << "cut or missing at byte " << at << " of " << stream.size()
                                << ": " << stream.substr(at, 80);
        k = end;
    }
    EXPECT_EQ(at, stream.size()) << stream.substr(at, 80);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FullSocketTest,
    testing::Values(FullSocketCase{"fourLinePrice", Outgoing::FourLinePrice},
                    FullSocketCase{"twoLinePrice", Outgoing::TwoLinePrice},
                    FullSocketCase{"notFound", Outgoing::NotFound},
                    FullSocketCase{"push", Outgoing::Push}),
    [](const testing::TestParamInfo<FullSocketCase>& info) { return std::string(info.param.name); });

struct ReaderCase
{
    const char* name;
    std::string message;
    std::string code;    // expected barcode, empty for none
    std::string version; // expected version text afterwards; empty: the terminal's own
    std::string answer;  // expected configuration answer, empty for none
};

class ReaderRuleTest : public LinkProtocolTest, public testing::WithParamInterface<ReaderCase>
{
};

TEST_P(ReaderRuleTest, sortsTheMessage)
{
    const ReaderCase& c = GetParam();
    FakeTerminal& t = connected("zuv5000|1");
    const std::string expectedVersion = c.version.empty() ? lastVersion : c.version;
    t.setConfig2Answer("");
    ASSERT_TRUE(t.sendRaw(c.message));
    std::string code;
    if (c.code.empty()) {
        EXPECT_FALSE(events.waitBarcode(t.localPort(), &code, 300ms)) << code;
    } else {
        ASSERT_TRUE(events.waitBarcode(t.localPort(), &code));
        EXPECT_EQ(code, c.code);
    }
    EXPECT_TRUE(eventually([&] { return versionOf(t) == expectedVersion; }, 1s)) << versionOf(t);
    if (!c.answer.empty()) {
        // A kept answer is taken at the query's first check.
        char out[512];
        ASSERT_EQ(TestZuv4700NewVersion("127.0.0.1", t.localPort(), out), 1);
        EXPECT_EQ(std::string(out), c.answer);
    }
}

const std::string digits40 = "1234567890123456789012345678901234567890";

INSTANTIATE_TEST_SUITE_P(
    Messages, ReaderRuleTest,
    testing::Values(ReaderCase{"liveThenBarcode", "#live#789123", "789123", "", ""},
                    ReaderCase{"barcodeThenLive", "#789123#live", "789123", "", ""},
                    ReaderCase{"twoBarcodes", "#111#222", "111#222", "", ""},
                    ReaderCase{"letterAfterHash", "#abc", "", "", ""},
                    ReaderCase{"colonAfterHash", "#:12", ":12", "", ""},
                    ReaderCase{"fortyDigits", "#" + digits40, digits40.substr(0, 32), "", ""},
                    ReaderCase{"fortyDigitsStillExamined", "#" + digits40 + "zuv6000",
                               digits40.substr(0, 32), "#" + digits40 + "zuv6000", ""},
                    ReaderCase{"version", "zuv7000|2.0", "", "zuv7000|2.0", ""},
                    ReaderCase{"textAfterNul", std::string("#12\0#34", 7), "12", "", ""},
                    ReaderCase{"configAnswer", "#config2" + FakeTerminal::encodeField("x"), "", "",
                               "#config21x"},
                    ReaderCase{"liveOnly", "#live", "", "", ""}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

TEST_F(LinkProtocolTest, addressConversions)
{
    const uint32_t local = Inet_Addr("127.0.0.1");
    unsigned char bytes[4];
    std::memcpy(bytes, &local, 4);
    EXPECT_EQ(bytes[0], 0x7F);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x01);
    char out[256];
    EXPECT_EQ(Inet_NtoA(local, out), out);
    EXPECT_STREQ(out, "127.0.0.1");
    EXPECT_STREQ(Inet_NtoA(Inet_Addr("192.168.0.50"), out), "192.168.0.50");
    EXPECT_STREQ(Inet_NtoA(0xFFFFFFFFu, out), "255.255.255.255");
    for (const char* bad : {"", "abc", "300.1.1.1", "1.2.3.4.5"})
        EXPECT_EQ(Inet_Addr(bad), 0xFFFFFFFFu) << bad;
}

TEST_F(LinkProtocolTest, smallExports)
{
    EXPECT_EQ(bShowWindow(), 1);
    int message = 0;
    EXPECT_EQ(vGetMsgWinReceiveDataZR(&message), &message);
    EXPECT_EQ(message, 0x40A);
    EXPECT_EQ(bInitialize(nullptr), 1); // already set up: nothing new starts
    EXPECT_NE(GetVersion() & 0xFF, 0u);
}

} // namespace
