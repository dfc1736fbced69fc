// The library's life in one process, in order: before set-up, a failed and a good set-up,
// events not yet enabled, then enabled, and bTerminate. The steps depend on each other.
#include "FakeTerminal.h"
#include "LinkTestSupport.h"
#include "TestSockets.h"

#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace linktest;
using zuvtest::FakeTerminal;

namespace {

int listenOn(uint16_t port)
{
    const int s = zuvtest::boundSocket(SOCK_STREAM, "0.0.0.0", port);
    if (s >= 0 && listen(s, 4) != 0) {
        close(s);
        return -1;
    }
    return s;
}

int threadCount()
{
    DIR* tasks = opendir("/proc/self/task");
    int count = 0;
    while (dirent* entry = tasks ? readdir(tasks) : nullptr)
        if (entry->d_name[0] != '.')
            ++count;
    if (tasks)
        closedir(tasks);
    return count;
}

std::string versionOf(uint16_t port)
{
    char out[512];
    return GetZuvVersion("127.0.0.1", port, out) ? out : "<none>";
}

// Waits for this many posted window messages (connects and closes post one each).
bool waitPosts(WindowWatch& watch, int count)
{
    zuvlink::PostedMessage m;
    for (int i = 0; i < count; ++i)
        if (!watch.next(&m, 5s))
            return false;
    return true;
}

TEST(LinkLifecycle, everythingInOrder)
{
    WindowWatch watch;
    // Before set-up: no slot is found and no event is reported.
    char out[512];
    TerminalAddress a{};
    EXPECT_EQ(GetZuvVersion("10.0.0.1", 4000, out), 0);
    EXPECT_EQ(GetMacAddress("127.0.0.1", 0, out), 0) << "free slots are never found by address";
    EXPECT_EQ(bConnect(&a), 0);
    EXPECT_EQ(bDisconnect(&a), 0);
    EXPECT_EQ(bReceiveBarcode(&a, out), 0);
    TerminalAddress nobody = addressOf("10.0.0.1", 4000);
    EXPECT_EQ(CloseTerminal(&nobody), 0);

    // The discovery port taken: the set-up fails and leaves port 6500 free again.
    const int udpHolder = zuvtest::boundSocket(SOCK_DGRAM, "0.0.0.0", 7500);
    ASSERT_GE(udpHolder, 0) << "port 7500 is in use on this machine";
    EXPECT_EQ(bInitialize(reinterpret_cast<void*>(kFakeWindow)), 0);
    close(udpHolder);
    FakeTerminal early;
    EXPECT_FALSE(early.connect("127.0.0.1", 6500, 0, 500ms));

    // A port held by another listener fails the set-up; a later call, once it is free, works.
    // The set-up starts 38 threads, once; a failed one starts none.
    const int holder = listenOn(6500);
    ASSERT_GE(holder, 0) << "port 6500 is in use on this machine";
    const int before = threadCount();
    EXPECT_EQ(bInitialize(reinterpret_cast<void*>(kFakeWindow)), 0);
    EXPECT_EQ(threadCount(), before);
    close(holder);
    ASSERT_EQ(bInitialize(reinterpret_cast<void*>(kFakeWindow)), 1);
    // (A sanitizer may add a thread of its own with the first thread started.)
    const int started = threadCount();
    EXPECT_GE(started, before + 38);
    EXPECT_LE(started, before + 39);
    EXPECT_EQ(bInitialize(nullptr), 1);
    EXPECT_EQ(threadCount(), started);

    // Events not enabled: terminals are greeted and served, but never reported.
    FakeTerminal quiet;
    ASSERT_TRUE(quiet.connect());
    ASSERT_TRUE(quiet.waitReceived("#ok", 3s));
    ASSERT_TRUE(eventually([&] { return versionOf(quiet.localPort()) == "zuv5000|1.0.0"; }));
    watch.drain();
    quiet.scan("789");
    // Its barcode is still announced to the host window.
    zuvlink::PostedMessage posted;
    ASSERT_TRUE(watch.next(&posted, 3s));
    EXPECT_NE(posted.wParam, 0u);
    EXPECT_EQ(std::string(posted.attached, posted.attachedSize),
              std::string(1, char(9 + 30)) + "127.0.0.1" + char(3 + 30) + "789");
    ASSERT_TRUE(eventually([&] { return bReceiveBarcode(&a, out) == 1; }));
    EXPECT_STREQ(out, "789");
    EXPECT_EQ(a.port, quiet.localPort());
    const uint16_t quietPort = quiet.localPort();
    quiet.close();
    ASSERT_TRUE(eventually([&] { return versionOf(quietPort) == "<none>"; }));
    EXPECT_EQ(bConnect(&a), 0);
    EXPECT_EQ(bDisconnect(&a), 0);

    int message = 0;
    vGetMsgWinReceiveDataZR(&message);
    EXPECT_EQ(message, 0x40A);

    // Two connections through the same slot before the host polls give one connect entry:
    // the first, gone before the host took its connect, is reported neither way.
    watch.drain();
    FakeTerminal brief;
    ASSERT_TRUE(brief.connect());
    ASSERT_TRUE(brief.waitReceived("#ok", 3s));
    const uint16_t briefPort = brief.localPort();
    ASSERT_TRUE(waitPosts(watch, 1)); // its connect is queued
    brief.close();
    ASSERT_TRUE(eventually([&] { return versionOf(briefPort) == "<none>"; }));
    FakeTerminal next;
    ASSERT_TRUE(next.connect());
    ASSERT_TRUE(next.waitReceived("#ok", 3s));
    ASSERT_TRUE(waitPosts(watch, 1));
    ASSERT_EQ(bConnect(&a), 1);
    EXPECT_EQ(a.port, next.localPort());
    EXPECT_EQ(ipText(a), "127.0.0.1");
    EXPECT_EQ(bConnect(&a), 0);
    EXPECT_EQ(bDisconnect(&a), 0);

    // A connection whose connect the host took has its end reported, with its address.
    next.close();
    ASSERT_TRUE(eventually([&] { return bDisconnect(&a) == 1; }));
    EXPECT_EQ(a.port, next.localPort());
    EXPECT_EQ(ipText(a), "127.0.0.1");
    // A connection dropped before the host took its connect takes its entry with it: the host
    // never heard of it, so neither it nor its end is reported.
    watch.drain();
    FakeTerminal gone;
    ASSERT_TRUE(gone.connect());
    ASSERT_TRUE(gone.waitReceived("#ok", 3s));
    ASSERT_TRUE(waitPosts(watch, 1));
    const uint16_t gonePort = gone.localPort();
    gone.close();
    ASSERT_TRUE(eventually([&] { return versionOf(gonePort) == "<none>"; }));
    EXPECT_EQ(bConnect(&a), 0);
    EXPECT_EQ(bDisconnect(&a), 0);
    EXPECT_FALSE(watch.next(&posted, 200ms)) << "nothing is announced for it";

    // bTerminate closes the present connections without reporting them; their slots still
    // answer from what they keep, sends to them fail, and new connections are served.
    FakeTerminal kept;
    kept.setVersion("zuv4700|9");
    ASSERT_TRUE(kept.connect());
    ASSERT_TRUE(kept.waitReceived("#ok", 3s));
    ASSERT_TRUE(eventually([&] { return versionOf(kept.localPort()) == "zuv4700|9"; }));
    ASSERT_TRUE(eventually([&] { return bConnect(&a) == 1; }));
    EXPECT_EQ(bTerminate(), 1);
    EXPECT_TRUE(kept.waitClosedByServer(2s));
    eventually([] { return false; }, 200ms);
    EXPECT_EQ(bDisconnect(&a), 0);
    EXPECT_EQ(versionOf(kept.localPort()), "zuv4700|9");
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(GetMacAddress("127.0.0.1", kept.localPort(), out), 1);
    EXPECT_EQ(out[255], '\0');
    TerminalAddress keptAddress = addressOf("127.0.0.1", kept.localPort());
    EXPECT_EQ(bSendProdNotFound(&keptAddress), 0);

    FakeTerminal after;
    ASSERT_TRUE(after.connect());
    ASSERT_TRUE(after.waitReceived("#ok", 3s));
    ASSERT_TRUE(eventually([&] { return bConnect(&a) == 1; }));
    EXPECT_EQ(a.port, after.localPort());
    TerminalAddress afterAddress = addressOf("127.0.0.1", after.localPort());
    EXPECT_EQ(bSendProdNotFound(&afterAddress), 1);
    EXPECT_TRUE(after.waitReceived("#nfound", 2s));
}

} // namespace
