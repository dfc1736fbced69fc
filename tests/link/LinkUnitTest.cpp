// The library's internals that the exports do not show directly.
#include "Discovery.h"
#include "Exports.h"
#include "Handshake.h"
#include "LinkServer.h"
#include "Messages.h"
#include "Reader.h"
#include "ThreadLauncher.h"
#include "platform/ArpTable.h"
#include "platform/OsVersion.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace zuvlink;

namespace {

// --- thread launcher -------------------------------------------------------------------

std::mutex rangesMutex;
// Signalled by recordRange after each entry, so launch can sleep until the threads have reported.
std::condition_variable rangesChanged;
// Guarded by rangesMutex, because the launched threads append to it while the test thread reads
// it.
std::vector<std::pair<int, int>> ranges;

// The work function handed to IniciarThreads. It notes the slot range a thread was given, so the
// tests can see how the slots were divided.
void recordRange(int init, int end)
{
    std::lock_guard<std::mutex> lock(rangesMutex);
    ranges.emplace_back(init, end);
    rangesChanged.notify_all();
}

// Runs the launcher and returns the recorded ranges in ascending order. The number of threads it
// reports must equal expected; the sort is needed because threads may record in any order.
std::vector<std::pair<int, int>> launch(int step, int max, size_t expected)
{
    {
        // Emptied before the launch, since a new thread may record its range at once. The inner
        // scope gives the mutex back before those threads need it.
        std::lock_guard<std::mutex> lock(rangesMutex);
        ranges.clear();
    }
    const int started = IniciarThreads(step, max, recordRange);
    EXPECT_EQ(started, static_cast<int>(expected));
    std::unique_lock<std::mutex> lock(rangesMutex);
    // The predicate is tested before sleeping, so an expected count of 0 returns at once. After
    // five seconds without enough ranges the result is simply short, and the caller's own
    // comparison fails.
    rangesChanged.wait_for(lock, std::chrono::seconds(5),
                           [&] { return ranges.size() >= expected; });
    auto result = ranges;
    std::sort(result.begin(), result.end());
    return result;
}

TEST(ThreadLauncher, chunksCoverEverySlotOnce)
{
    // 512 slots in steps of 30 make 17 full chunks, which reach 510, and a last one of 2 slots: 18
    // threads.
    const auto chunks = launch(30, 512, 18);
    ASSERT_EQ(chunks.size(), 18u);
    int next = 0;
    for (const auto& chunk : chunks) {
        // Ranges are half-open: each begins at the end of the one before. A gap or an overlap
        // between chunks therefore fails here.
        EXPECT_EQ(chunk.first, next);
        EXPECT_GT(chunk.second, chunk.first);
        next = chunk.second;
    }
    EXPECT_EQ(next, 512);
    EXPECT_EQ(chunks.back(), std::make_pair(510, 512));
}

TEST(ThreadLauncher, edgeCounts)
{
    EXPECT_EQ(launch(30, 30, 1), (std::vector<std::pair<int, int>>{{0, 30}}));
    // With no slots to serve, no thread is started and the reported count is 0.
    EXPECT_TRUE(launch(30, 0, 0).empty());
}

// Atomic because the started thread writes it while the test polls it.
std::atomic<int> valueSeen{0};

// Takes ownership of the int that the test allocated: it copies the value out and then deletes it.
void takeValue(void* value)
{
    int* index = static_cast<int*>(value);
    valueSeen = *index;
    delete index;
}

TEST(ThreadLauncher, singleThreadWithValue)
{
    valueSeen = 0;
    // The int is on the heap because the thread may read it at any later time; takeValue frees it.
    // The loop below then waits up to five seconds for the value to arrive.
    IniciarUmaThread(takeValue, new int(42));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (valueSeen != 42 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(valueSeen, 42);
}

// --- reader: sorting one message ---------------------------------------------------------

struct SortCase
{
    const char* name;
    // Holds the raw text, passed to sortMessage with its length.
    std::string message;
    bool live;           // lastLive set
    std::string code;    // pending code afterwards
    std::string version; // version afterwards
    std::string answer;  // answer afterwards
};

class SortMessage : public testing::TestWithParam<SortCase>
{
};

TEST_P(SortMessage, sortsIntoTheSlot)
{
    const SortCase& c = GetParam();
    TerminalSlot& slot = server.slots[0];
    // sortMessage works on the slot's fields directly, so the slot's lock is held from the setup
    // to the last check.
    std::lock_guard<std::mutex> lock(slot.lock);
    std::strcpy(slot.ip, "10.0.0.12");
    // A known earlier version shows whether the message replaced the field or left it alone.
    std::strcpy(slot.version, "old");
    slot.code[0] = slot.answer[0] = '\0';
    // The starting time 1 differs from the 1000 passed as the current time, so the check can tell
    // a refreshed lastLive from an untouched one.
    slot.lastLive = 1;
    const size_t notice = sortMessage(slot, c.message.data(), c.message.size(), 1000);
    EXPECT_EQ(slot.lastLive, c.live ? 1000 : 1);
    EXPECT_EQ(std::string(slot.code), c.code);
    EXPECT_EQ(std::string(slot.version), c.version);
    EXPECT_EQ(std::string(slot.answer), c.answer);
    // A notice is built for a barcode alone; other messages return length 0.
    if (c.code.empty()) {
        EXPECT_EQ(notice, 0u);
    } else {
        const std::string expected =
            std::string(1, char(9 + 30)) + "10.0.0.12" + char(c.code.size() + 30) + c.code;
        EXPECT_EQ(std::string(slot.barcodeNotice, notice), expected);
    }
}

// Forty digits, eight more than the slot keeps of a code; d32 is the part that is kept.
const std::string d40 = "1234567890123456789012345678901234567890";
const std::string d32 = d40.substr(0, 32);

// Row order is name, message, live, code, version, answer. The colon and slash rows mark the edges
// of what may follow # in a barcode: the colon, just after 9 in ASCII, is accepted, while the
// slash, just before 0, is not. A text containing zuv in lower case becomes both version and
// answer, unless it was already taken as a short barcode, as in #12zuv.
INSTANTIATE_TEST_SUITE_P(
    Table, SortMessage,
    testing::Values(
        SortCase{"live", "#live", true, "", "old", ""},
        SortCase{"liveThenBarcode", "#live#789", true, "789", "old", ""},
        SortCase{"barcodeThenLive", "#789#live", true, "789", "old", ""},
        SortCase{"twoBarcodes", "#111#222", false, "111#222", "old", ""},
        SortCase{"letter", "#a12", false, "", "old", ""},
        SortCase{"colon", "#:5", false, ":5", "old", ""},
        SortCase{"slash", "#/5", false, "", "old", ""},
        SortCase{"hashOnly", "#", false, "", "old", ""},
        SortCase{"thirtyTwo", "#" + d32, false, d32, "old", ""},
        SortCase{"fortyKeepsFirst32", "#" + d40, false, d32, "old", ""},
        SortCase{"fortyStillExamined", "#" + d40 + "#config2x", false, d32, "old",
                 "#" + d40 + "#config2x"},
        SortCase{"shortCodeEndsTheMessage", "#12zuv", false, "12zuv", "old", ""},
        SortCase{"version", "zuv5000|1.2", false, "", "zuv5000|1.2", "zuv5000|1.2"},
        SortCase{"versionBeforeLive", "zuv5000|1.2#live", true, "", "zuv5000|1.2", "zuv5000|1.2"},
        SortCase{"config", "#config2abc", false, "", "old", "#config2abc"},
        SortCase{"configWithZuv", "#config2zuv", false, "", "#config2zuv", "#config2zuv"},
        SortCase{"olderConfig", "#config<1", false, "", "old", "#config<1"},
        SortCase{"unknown", "hello", false, "", "old", ""},
        SortCase{"upperCaseZuv", "ZUV5000", false, "", "old", ""}),
    [](const testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

// Answers longer than their fields keep the first 255 (version) and 511 (answer) characters.
TEST(SortMessageCaps, longTextsKeepTheirCapacity)
{
    TerminalSlot& slot = server.slots[1];
    std::lock_guard<std::mutex> lock(slot.lock);
    // Both texts are 600 characters long (3 + 597 and 8 + 592), which exceeds both fields. The
    // second has no zuv in it, so the version must remain old.
    const std::string version = "zuv" + std::string(597, 'v');
    const std::string config = "#config2" + std::string(592, 'c');
    // message, the version text it leaves
    const std::vector<std::pair<std::string, std::string>> table = {
        {version, version.substr(0, 255)}, {config, "old"}};
    for (const auto& row : table) {
        // The first eight characters tell the two rows apart in a failure message.
        const std::string which = row.first.substr(0, 8);
        std::strcpy(slot.version, "old");
        sortMessage(slot, row.first.data(), row.first.size(), 5);
        EXPECT_EQ(std::strlen(slot.answer), 511u) << which;
        // Compares the first 511 characters of the message with the whole stored answer, so a cut
        // at another place or a missing terminator fails.
        EXPECT_EQ(row.first.compare(0, 511, slot.answer), 0) << which;
        EXPECT_EQ(std::strlen(slot.version), row.second.size()) << which;
        EXPECT_EQ(row.second.compare(slot.version), 0) << which;
    }
}

// --- slot lookup --------------------------------------------------------------------------

class SlotLookup : public testing::Test
{
protected:
    // The slots belong to the global server that the tests share, so they are reset before and
    // after each test to keep one test's addresses out of the next one's lookups.
    void SetUp() override { resetSlots(); }
    void TearDown() override { resetSlots(); }
    // Sets just the address and port. No socket is given, so the lookups in these tests rest on
    // the address alone.
    static void place(int index, const char* ip, int port)
    {
        std::lock_guard<std::mutex> lock(server.slots[index].lock);
        std::strcpy(server.slots[index].ip, ip);
        server.slots[index].port = port;
    }
};

TEST_F(SlotLookup, wholeTextAndPortMustMatch)
{
    place(3, "10.0.0.12", 4000);
    EXPECT_EQ(findSlot("10.0.0.1", 4000), -1);
    EXPECT_EQ(findSlot("10.0.0.12", 4001), -1);
    EXPECT_EQ(findSlot("10.0.0.12", 4000), 3);
    // A null address is answered with -1, like an unknown one.
    EXPECT_EQ(findSlot(nullptr, 4000), -1);
}

// A slot freed by dropSlot no longer answers to its address; one closed by closeAllSlots (as
// bTerminate leaves them) still does.
TEST_F(SlotLookup, droppedSlotIsNoLongerFound)
{
    place(3, "10.0.0.12", 4000);
    place(5, "10.0.0.13", 4000);
    {
        std::lock_guard<std::mutex> lock(server.slots[5].lock);
        // A real socket gives closeAllSlots something to close, so the test shows that the address
        // outlives the connection.
        server.slots[5].socket = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(server.slots[5].socket, 0);
    }
    dropSlot(3);
    EXPECT_EQ(findSlot("10.0.0.12", 4000), -1);
    closeAllSlots();
    EXPECT_EQ(findSlot("10.0.0.13", 4000), 5);
}

TEST_F(SlotLookup, lowestIndexWins)
{
    // The higher index is filled first, so the result 4 cannot come from the order of placing.
    place(9, "10.0.0.5", 5000);
    place(4, "10.0.0.5", 5000);
    EXPECT_EQ(findSlot("10.0.0.5", 5000), 4);
    // lockSlot has to pick the same slot as findSlot when two hold the same address.
    LockedSlot locked = lockSlot("10.0.0.5", 5000);
    EXPECT_EQ(locked.index, 4);
}

// --- event queues: a connect and a disconnect belong to one connection -------------------------

class EventQueues : public testing::Test
{
protected:
    // Starts from empty slots and queues, with events switched on so that connects and disconnects
    // are queued for the exports.
    void SetUp() override
    {
        resetSlots();
        emptyQueues();
        server.eventsEnabled = true;
    }
    // Order matters: the slots are closed first, then the far ends of the socket pairs, and the
    // queues are emptied after that, so that anything queued by the closing is gone before the
    // next test.
    void TearDown() override
    {
        closeAllSlots();
        for (int peer : peers)
            close(peer);
        emptyQueues();
        resetSlots();
    }

    // Holds both queue mutexes together, connects before disconnects, so both queues are cleared
    // as one step.
    static void emptyQueues()
    {
        std::lock_guard<std::mutex> connects(server.connectMutex);
        std::lock_guard<std::mutex> disconnects(server.disconnectMutex);
        server.pendingConnects.clear();
        server.pendingDisconnects.clear();
    }

    // A connection from ip:port placed in the slot as the accept thread places it; with
    // `greet`, its handshake runs too (and reports it). Returns the connection's generation.
    uint32_t place(int index, const char* ip, int port, bool greet = true)
    {
        int pair[2];
        // A local socket pair stands in for a terminal's connection. One end goes into the slot
        // and the other is kept in peers, so the connection stays open until the test ends it.
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
        peers.push_back(pair[1]);
        uint32_t generation;
        {
            TerminalSlot& slot = server.slots[index];
            std::lock_guard<std::mutex> lock(slot.lock);
            std::strcpy(slot.ip, ip);
            slot.port = port;
            slot.socket = pair[0];
            // Raised under the slot's lock together with the new address and socket. The number
            // lets a handshake recognise whether the slot still holds the connection it was
            // started for.
            generation = ++slot.generation;
        }
        // Runs after the inner scope has released the slot's lock. Without greet, the caller can
        // run the handshake later with the returned generation, even after the connection has
        // ended.
        if (greet)
            handshake(index, generation);
        return generation;
    }

    // Leaves a pending code in the slot, as sortMessage does for a barcode message, so
    // bReceiveBarcode has something to hand out.
    static void putCode(int index, const char* code)
    {
        std::lock_guard<std::mutex> lock(server.slots[index].lock);
        std::strcpy(server.slots[index].code, code);
    }

    // Takes disconnects until bDisconnect reports none, and returns how many there were. The limit
    // of twice the slot count stops the loop if the queue were to refill without end. The ports
    // are collected when a vector is passed.
    static int takeDisconnects(std::vector<int>* ports = nullptr)
    {
        TerminalAddress a{};
        int count = 0;
        for (; count < 2 * kSlotCount && bDisconnect(&a); ++count) {
            if (ports)
                ports->push_back(a.port);
        }
        return count;
    }

    // The far ends of the socket pairs, owned by the fixture and closed in TearDown. A test that
    // closes one earlier must also remove it here, or the descriptor would be closed twice.
    std::vector<int> peers;
};

struct EndCase
{
    const char* name;
    bool greeted;      // its handshake reported it before it ended
    bool connectTaken; // the host took its connect
    bool barcodeTaken; // the host took a barcode of it
    int disconnects;   // disconnect records for it
};

// EventQueues is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ConnectionEnd : public EventQueues, public testing::WithParamInterface<EndCase>
{
};

// The host hears of a connection's end only when it heard of the connection; a connect still
// waiting goes with its connection.
TEST_P(ConnectionEnd, reportedOnlyWhenTheHostKnewOfIt)
{
    const EndCase& c = GetParam();
    // The generation is kept so that a handshake skipped here can be run after the drop, as when a
    // connection ends before its handshake gets its turn.
    const uint32_t generation = place(0, "10.0.0.5", 4000, c.greeted);
    TerminalAddress a{};
    char code[64];
    if (c.connectTaken) {
        ASSERT_EQ(bConnect(&a), 1);
    }
    // A barcode names the terminal's address too, so taking one makes the connection known to the
    // host even if its connect was not taken.
    if (c.barcodeTaken) {
        putCode(0, "789");
        ASSERT_EQ(bReceiveBarcode(&a, code), 1);
    }
    dropSlot(0);
    if (!c.greeted)
        handshake(0, generation); // runs after the end: reports nothing
    // No row may yield a connect now: it was taken before, withdrawn by the drop, or not reported
    // by the late handshake.
    EXPECT_EQ(bConnect(&a), 0);
    std::vector<int> ports;
    EXPECT_EQ(takeDisconnects(&ports), c.disconnects);
    for (int port : ports)
        EXPECT_EQ(port, 4000);
}

// Columns are greeted, connectTaken, barcodeTaken and the disconnects expected. The first two rows
// give 0 because the host heard nothing of the connection; the last row shows that hearing of it
// twice still gives a single disconnect.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectionEnd,
    testing::Values(EndCase{"beforeItsHandshake", false, false, false, 0},
                    EndCase{"whileItsConnectWaits", true, false, false, 0},
                    EndCase{"afterTheHostTookItsConnect", true, true, false, 1},
                    EndCase{"afterTheHostTookItsBarcode", true, false, true, 1},
                    EndCase{"afterTheHostTookBoth", true, true, true, 1}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The parameter selects what the host asks for from the new connection: false for its connect,
// true for a barcode.
class SamePortReconnect : public EventQueues, public testing::WithParamInterface<bool>
{
};

// A terminal back from its old address and port (after a reboot): its old connection's end
// reaches the host before anything of the new one, so it is never read as the new one's end.
TEST_P(SamePortReconnect, oldEndComesFirst)
{
    const bool byBarcode = GetParam();
    TerminalAddress a{};
    char code[64];
    place(0, "10.0.0.5", 4000);
    ASSERT_EQ(bConnect(&a), 1);
    place(1, "10.0.0.5", 4000); // its handshake drops the old slot
    {
        std::lock_guard<std::mutex> lock(server.slots[0].lock);
        EXPECT_EQ(server.slots[0].socket, kNoSocket);
    }
    if (byBarcode)
        putCode(1, "42");
    // One call for both variants, so the same sequence of checks covers bConnect and
    // bReceiveBarcode.
    auto takeNew = [&] { return byBarcode ? bReceiveBarcode(&a, code) : bConnect(&a); };
    EXPECT_EQ(takeNew(), 0) << "the new connection waits for the old one's end to be taken";
    // Exactly one end is waiting, that of the old connection. Taking it is what lets the next call
    // deliver the new connection's event.
    ASSERT_EQ(takeDisconnects(), 1);
    ASSERT_EQ(takeNew(), 1);
    EXPECT_EQ(a.port, 4000);
    // The new connection is still open, so no second disconnect may appear.
    EXPECT_EQ(takeDisconnects(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SamePortReconnect, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "barcode" : "connect");
                         });

// The second handshake ends the first connection while its connect is still queued. That connect
// is withdrawn, and as the host had not heard of it, no disconnect follows: one connect comes out
// instead of two, with no end.
TEST_F(EventQueues, reconnectWhileTheOldConnectWaitsReportsOnlyTheNewOne)
{
    place(0, "10.0.0.5", 4000);
    place(1, "10.0.0.5", 4000);
    TerminalAddress a{};
    ASSERT_EQ(bConnect(&a), 1);
    EXPECT_EQ(bConnect(&a), 0);
    EXPECT_EQ(takeDisconnects(), 0);
    // The connect that came out is the live one's.
    std::lock_guard<std::mutex> lock(server.slots[1].lock);
    EXPECT_NE(server.slots[1].socket, kNoSocket);
}

// Churn through one slot while the host is slow to take disconnects: the queues hold no more
// than one entry of that slot each.
TEST_F(EventQueues, churnKeepsTheQueuesWithinTheSlots)
{
    TerminalAddress a{};
    for (int i = 0; i < 1000; ++i) {
        place(0, "10.0.0.5", 4000 + i);
        // The result is not checked, because this test is about the size of the queues after the
        // rounds, not about which connects are delivered.
        bConnect(&a);
        dropSlot(0);
        // Closed in every round, or a thousand descriptors would pile up until TearDown. It is
        // removed from peers so that TearDown does not close it again.
        close(peers.back());
        peers.pop_back();
    }
    {
        std::lock_guard<std::mutex> lock(server.connectMutex);
        // A connect that was not taken leaves the queue when its slot is dropped, so nothing
        // remains after the last round.
        EXPECT_TRUE(server.pendingConnects.empty());
    }
    {
        std::lock_guard<std::mutex> lock(server.disconnectMutex);
        EXPECT_LE(server.pendingDisconnects.size(), 1u);
    }
    // Once the host takes the end, the slot's next connection is reported as usual.
    EXPECT_EQ(takeDisconnects(), 1);
    place(0, "10.0.0.6", 4000);
    ASSERT_EQ(bConnect(&a), 1);
    EXPECT_EQ(a.port, 4000);
}

// --- messages to terminals -------------------------------------------------------------------

TEST(Messages, encodeFieldLengthCharacters)
{
    // The leading character is the character 0 plus the length, so lengths above 9 run on through
    // ASCII: 12 gives 48 + 12 = 60, which is <, and 63 gives 111, which is o.
    const std::vector<std::pair<size_t, char>> table = {{0, '0'},  {1, '1'},  {2, '2'},  {5, '5'},
                                                        {12, '<'}, {13, '='}, {15, '?'}, {20, 'D'},
                                                        {32, 'P'}, {63, 'o'}};
    for (const auto& row : table) {
        const std::string field = encodeField(std::string(row.first, 'x'));
        EXPECT_EQ(field[0], row.second) << row.first;
        EXPECT_EQ(field.size(), row.first + 1);
    }
}

TEST(Messages, lineRule)
{
    // Pairs of length before and after. Up to 40 characters a line is left as it is; from 41 on it
    // is cut to 20, not to 40.
    const std::vector<std::pair<size_t, size_t>> table = {{0, 0},   {20, 20}, {21, 21},
                                                          {40, 40}, {41, 20}, {100, 20}};
    for (const auto& row : table) {
        std::string line(row.first, 'x');
        // applyLineRule shortens the text in place, so it gets a writable copy with its own
        // terminator.
        std::vector<char> text(line.begin(), line.end());
        text.push_back('\0');
        applyLineRule(text.data());
        EXPECT_EQ(std::strlen(text.data()), row.second) << row.first;
    }
    // A null line must be accepted without a crash.
    applyLineRule(nullptr);
}

// A minimal valid set of values. Lines two to four are empty strings and not null, because null in
// one of the first eight values makes configurationMessage refuse the push. Members not set here
// stay zeroed and count as absent.
ConfigurationValues example()
{
    ConfigurationValues v{};
    v.terminalIp = "192.168.0.50";
    v.serverIp = "192.168.0.10";
    v.netmask = "255.255.255.0";
    v.lines[0] = "PROMO";
    v.lines[1] = v.lines[2] = v.lines[3] = "";
    v.displayTime = "5";
    return v;
}

TEST(Messages, olderPushHasSevenFieldsAndTheRawDisplayTime)
{
    // The server address comes before the terminal's here. Then follow the netmask, 5PROMO and
    // three empty lines written 000; the last 5 is the display time itself, without a length
    // character.
    EXPECT_EQ(configurationMessage(example(), true),
              "#rconfig<192.168.0.10<192.168.0.50=255.255.255.05PROMO0005");
}

TEST(Messages, newerPushWithAbsentValues)
{
    // The terminal address comes first in this form, and absent values keep their places. After
    // PROMO there are seven empty fields, then 15 (length 1, display time 5), 0, 10, 10 and three
    // more empty ones, which makes nineteen fields in all.
    EXPECT_EQ(configurationMessage(example(), false),
              "#rconfig2<192.168.0.50<192.168.0.100=255.255.255.05PROMO00000001501010000");
}

TEST(Messages, pushNeedsTheFirstEightValues)
{
    for (int missing = 0; missing < 8; ++missing) {
        ConfigurationValues v = example();
        // Pointers to the members let the loop clear one value at a time, on a fresh copy in each
        // round.
        const char** fields[8] = {&v.terminalIp, &v.serverIp, &v.netmask,  &v.lines[0],
                                  &v.lines[1],   &v.lines[2], &v.lines[3], &v.displayTime};
        *fields[missing] = nullptr;
        EXPECT_TRUE(configurationMessage(v, false).empty()) << missing;
    }
}

TEST(Messages, capsPerValue)
{
    ConfigurationValues v = example();
    // Each text is longer than its cap: 15 for an address, 20 for a line, 32 for the ssid and 63
    // for the password. They are named strings because v holds pointers that must stay valid until
    // the message is built.
    const std::string ip20(20, '1'), line25(25, 'L'), ssid40(40, 's'), pw70(70, 'p');
    v.terminalIp = ip20.c_str();
    v.lines[0] = line25.c_str();
    v.contrast = "123";
    v.ssid = ssid40.c_str();
    v.password = pw70.c_str();
    const std::string m = configurationMessage(v, false);
    // Searching with the length character in front and the next field's length character behind
    // proves that both the text and its stated length were cut. For the address, ? stands for 15
    // and < opens the 12-character server address.
    EXPECT_NE(m.find("?" + std::string(15, '1') + "<"), std::string::npos);
    EXPECT_NE(m.find("D" + std::string(20, 'L') + "0"), std::string::npos);
    // The contrast 123 is cut to two characters, so it is written as 2 followed by 12.
    EXPECT_NE(m.find("212"), std::string::npos);
    EXPECT_NE(m.find("P" + std::string(32, 's') + "0"), std::string::npos);
    // The password is the last field: one length character and 63 of its 70 characters make the
    // final 64.
    EXPECT_EQ(m.substr(m.size() - 64), "o" + std::string(63, 'p'));
}

struct ParseCase
{
    const char* name;
    std::string answer;
    // When false, the parse must fail and the outputs are not examined, so values may stay empty.
    bool ok;
    std::vector<std::string> values; // arguments 3 to 15
};

class ParseOlder : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseOlder, parses)
{
    const ParseCase& c = GetParam();
    char b[13][80];
    // Filling with x makes an output that was not written, or not terminated, show up as a wrong
    // string.
    std::memset(b, 'x', sizeof b);
    char* outputs[13];
    for (int i = 0; i < 13; ++i)
        outputs[i] = b[i];
    ASSERT_EQ(parseOlderConfiguration(c.answer.c_str(), outputs), c.ok);
    if (!c.ok)
        return;
    for (size_t i = 0; i < c.values.size(); ++i)
        EXPECT_EQ(std::string(b[i]), c.values[i]) << i;
}

// The answer names the server before the terminal, while the outputs take the terminal first, so
// fields 1 and 2 come out as 2, 1. In the second row 11 to 17 are seven one-character fields, 9 is
// the bare time, and 1g, 1a, 1b, 1c, 2dd fill the last five outputs. Those five become empty
// strings when the answer stops after the time.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseOlder,
    testing::Values(ParseCase{"sevenAndTime",
                              "#config<192.168.0.10<192.168.0.50=255.255.255.05PROMO0005",
                              true,
                              {"192.168.0.50", "192.168.0.10", "255.255.255.0", "PROMO", "", "", "",
                               "5", "", "", "", "", ""}},
                    ParseCase{"withGatewayAndLines",
                              "#config1112131415161791g1a1b1c2dd",
                              true,
                              {"2", "1", "3", "4", "5", "6", "7", "9", "g", "a", "b", "c", "dd"}},
                    ParseCase{"endsInsideAField", "#config1112131415161", false, {}},
                    ParseCase{"noTimeCharacter", "#config11121314151617", false, {}},
                    ParseCase{"badLengthCharacter", "#config/1121314151617", false, {}},
                    ParseCase{"tooShort", "#conf", false, {}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(Messages, parseSkipsNullOptionalOutputs)
{
    char b[8][80];
    // The first eight outputs are given and the other five are null. The answer below does carry
    // those five fields, so the parser has to step over them without writing.
    char* outputs[13] = {b[0], b[1],    b[2],    b[3],    b[4],    b[5],   b[6],
                         b[7], nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_TRUE(parseOlderConfiguration("#config1112131415161791g1a1b1c2dd", outputs));
    EXPECT_STREQ(b[7], "9");
}

TEST(Messages, passwordIsMaskedInEchoes)
{
    ConfigurationValues v = example();
    v.password = "segredo";
    v.ssid = "rede";
    const std::string push = configurationMessage(v, false);
    // The push is placed behind other text, as in a log line, so masking must find it inside a
    // longer string.
    const std::string masked = maskPassword("config: " + push);
    EXPECT_EQ(masked.find("segredo"), std::string::npos);
    // The length character 7 stays and each of the seven password characters becomes a star, so
    // the text keeps its length.
    EXPECT_EQ(masked.substr(masked.size() - 8), "7*******");
    EXPECT_NE(masked.find("rede"), std::string::npos);

    std::string answer = "#config2";
    // Eighteen one-character fields come first, which puts the password in nineteenth place.
    for (int i = 0; i < 18; ++i)
        answer += encodeField("v");
    answer += encodeField("abc");
    EXPECT_EQ(maskPassword(answer), answer.substr(0, answer.size() - 3) + "***");
    // An answer of fewer fields still ends in its password; one of more still has it 19th.
    std::string shorter = "#config2";
    for (int i = 0; i < 17; ++i)
        shorter += encodeField("v");
    shorter += encodeField("abc");
    EXPECT_EQ(maskPassword(shorter), shorter.substr(0, shorter.size() - 3) + "***");
    // A twentieth field follows, so masking just the last field would leave abc readable.
    const std::string longer = answer + encodeField("extra");
    EXPECT_EQ(maskPassword(longer).find("abc"), std::string::npos);
    // A broken answer shows nothing past the break; the older form carries no password.
    EXPECT_EQ(maskPassword("#config21a\x01secret"), "#config21a*******");
    EXPECT_EQ(maskPassword("#config<1"), "#config<1");
}

struct FailedQueryCase
{
    const char* name;
    ConfigQuery kind;
    // Whether the query empties the slot's earlier answer even though it cannot send its request.
    bool clearsLeftover;
};

class FailedQuery : public testing::TestWithParam<FailedQueryCase>
{
protected:
    void SetUp() override { resetSlots(); }
    void TearDown() override { resetSlots(); }
};

TEST_P(FailedQuery, aQueryThatCannotBeSentFails)
{
    const FailedQueryCase& c = GetParam();
    TerminalSlot& slot = server.slots[2];
    {
        // A connection closed by bTerminate: still found, but nothing can be sent to it.
        std::lock_guard<std::mutex> lock(slot.lock);
        std::strcpy(slot.ip, "10.0.0.9");
        slot.port = 4100;
        slot.socket = kNoSocket;
        // An answer left over from before, which must not be mistaken for the reply to the query
        // made below.
        std::strcpy(slot.answer, "#config2late");
    }
    char b[13][80];
    std::memset(b, 'x', sizeof b);
    char* outputs[13];
    for (int i = 0; i < 13; ++i)
        outputs[i] = b[i];
    // The older form is read through the call that splits the answer into thirteen outputs; the
    // other kinds take a single buffer for the text.
    const bool ok = c.kind == ConfigQuery::Older
                        ? queryConfigurationParsed("10.0.0.9", 4100, outputs)
                        : queryConfiguration(c.kind, "10.0.0.9", 4100, b[0]);
    EXPECT_FALSE(ok);
    // A failed query leaves the caller's buffer as it was, without even an empty string in it.
    EXPECT_EQ(b[0][0], 'x');
    std::lock_guard<std::mutex> lock(slot.lock);
    EXPECT_EQ(std::string(slot.answer), c.clearsLeftover ? "" : "#config2late");
}

INSTANTIATE_TEST_SUITE_P(Table, FailedQuery,
                         testing::Values(FailedQueryCase{"byVersion", ConfigQuery::ByVersion, true},
                                         FailedQueryCase{"older", ConfigQuery::Older, true},
                                         FailedQueryCase{"newerKeepsIt", ConfigQuery::Newer,
                                                         false}),
                         [](const testing::TestParamInfo<FailedQueryCase>& info) {
                             return std::string(info.param.name);
                         });

// --- discovery --------------------------------------------------------------------------------

TEST(Discovery, answerBytes)
{
    // The answer is 0x02, the four address bytes in network order, a check byte and 0x03. The
    // check byte is the XOR of the address bytes alone: C0 ^ A8 ^ 00 ^ 0A = 62.
    const std::vector<std::pair<const char*, std::vector<unsigned char>>> table = {
        {"192.168.0.10", {0x02, 0xC0, 0xA8, 0x00, 0x0A, 0x62, 0x03}},
        {"10.0.0.1", {0x02, 0x0A, 0x00, 0x00, 0x01, 0x0B, 0x03}}};
    for (const auto& row : table) {
        unsigned char out[kDiscoveryAnswerSize];
        buildDiscoveryAnswer(inet_addr(row.first), out);
        EXPECT_EQ(std::vector<unsigned char>(out, out + 7), row.second) << row.first;
    }
}

TEST(Discovery, requestsThatGetNoAnswer)
{
    EXPECT_EQ(requestedAddress("10.0.0.7", 8), inet_addr("10.0.0.7"));
    // Thirteen bytes: eight of address, a zero byte and junk. What follows the zero byte is
    // ignored.
    EXPECT_EQ(requestedAddress("10.0.0.7\0junk", 13), inet_addr("10.0.0.7"));
    // A result of 0 means that no answer is sent. The all-ones address is also the value inet_addr
    // returns for text it cannot read, so the two cannot be told apart.
    for (const char* bad : {"abc", "0.0.0.0", "255.255.255.255", ""})
        EXPECT_EQ(requestedAddress(bad, std::strlen(bad)), 0u) << bad;
    const std::string big(64, '1');
    EXPECT_EQ(requestedAddress(big.data(), big.size()), 0u);
}

// Whether an interface other than loopback is up with an IPv4 address.
bool reachableInterface()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    // An interface can be listed without an address, so ifa_addr is tested before its family is
    // read.
    for (ifaddrs* at = list; at && !found; at = at->ifa_next)
        found = at->ifa_addr && at->ifa_addr->sa_family == AF_INET &&
                (at->ifa_flags & IFF_UP) && !(at->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return found;
}

TEST(Discovery, serverAddressIsNeverLoopback)
{
    const uint32_t address = serverAddress();
    // Address 0 is excused only when this independent look at the interfaces finds none to offer;
    // otherwise the assertion below reports it.
    if (address == 0 && !reachableInterface())
        GTEST_SKIP() << "only loopback in this network namespace: no address to tell terminals";
    ASSERT_NE(address, 0u) << "an interface is up, so terminals can be told an address";
    // Converted to host order, the top byte is the first number of the address, so this excludes
    // the whole 127.x.x.x block and not just 127.0.0.1.
    EXPECT_NE(ntohl(address) >> 24, 127u);
}

// --- platform layers -------------------------------------------------------------------------

TEST(ArpTable, findsCompleteEntriesOnly)
{
    // Laid out like /proc/net/arp. Bit 0x2 in the flags marks a completed entry, so 0x2 and 0x6
    // are found, while 0x0 still has no hardware address and counts as missing.
    const char* table =
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "192.168.0.1      0x1         0x2         02:ab:cd:ef:01:02     *        eth0\n"
        "192.168.0.12     0x1         0x0         00:00:00:00:00:00     *        eth0\n"
        "192.168.0.13     0x1         0x6         00:1a:2b:3c:4d:5e     *        eth0\n";
    unsigned char mac[6];
    // The result is the number of address bytes written, 6 for a hit and 0 for none.
    ASSERT_EQ(arpLookupIn(table, inet_addr("192.168.0.1"), mac, 6), 6u);
    char text[kMacSize];
    formatMac(mac, 6, text, sizeof text);
    EXPECT_STREQ(text, "02:AB:CD:EF:01:02");
    EXPECT_EQ(arpLookupIn(table, inet_addr("192.168.0.12"), mac, 6), 0u);
    EXPECT_EQ(arpLookupIn(table, inet_addr("192.168.0.13"), mac, 6), 6u);
    EXPECT_EQ(arpLookupIn(table, inet_addr("192.168.0.2"), mac, 6), 0u);
    EXPECT_EQ(arpLookupIn(table, inet_addr("127.0.0.1"), mac, 6), 0u);
    EXPECT_EQ(arpLookupIn("", inet_addr("192.168.0.1"), mac, 6), 0u);
}

TEST(ArpTable, linesThatDoNotParseAreSkipped)
{
    const char* table =
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "192.168.0.1      0x1         0xffffffffffffffffffff 02:ab:cd:ef:01:04 *  eth0\n"
        "192.168.0.1      0x1         -           02:ab:cd:ef:01:01     *        eth0\n"
        "192.168.0.1      0x1         flags       02:ab:cd:ef:01:02     *        eth0\n"
        "192.168.0.1      0x1         0x2zz       02:ab:cd:ef:01:03     *        eth0\n"
        "192.168.0.1\n"
        "192.168.0.1      0x1         0x2         02:ab:cd:ef:01:05     *        eth0\n"
        "192.168.0.2      0x1         -           02:ab:cd:ef:01:06     *        eth0\n";
    unsigned char mac[6] = {};
    ASSERT_EQ(arpLookupIn(table, inet_addr("192.168.0.1"), mac, 6), 6u);
    // The lines for this address differ in their last byte, so 05 proves which one was used.
    EXPECT_EQ(mac[5], 0x05);
    EXPECT_EQ(arpLookupIn(table, inet_addr("192.168.0.2"), mac, 6), 0u);
}

TEST(OsVersion, versionWordLayout)
{
    // The major number sits in the lowest byte, the minor from bit 8 and the build from bit 16.
    // For 5.15.133 that is 5 + 3840 + 8716288 = 8720133. Parts that are absent count as 0, and
    // text without a leading number gives 0.
    EXPECT_EQ(versionWordOf("6.1.0-18-amd64"), 6u | (1u << 8));
    EXPECT_EQ(versionWordOf("5.15.133"), 5u | (15u << 8) | (133u << 16));
    EXPECT_EQ(versionWordOf("4"), 4u);
    EXPECT_EQ(versionWordOf("garbage"), 0u);
}

// The word the library gives out names the kernel it runs on, read here from another source.
TEST(OsVersion, namesTheRunningKernel)
{
    std::ifstream release("/proc/sys/kernel/osrelease");
    unsigned major = 0, minor = 0, build = 0;
    char dot = 0;
    // Reads just the three leading numbers; a suffix such as -18-amd64 stays unread in the stream.
    ASSERT_TRUE(release >> major >> dot >> minor >> dot >> build) << "no kernel release here";
    // Shifts bind tighter than |, so each number is moved to its place before the parts are
    // joined.
    EXPECT_EQ(GetVersion(), major | minor << 8 | build << 16);
}

} // namespace
