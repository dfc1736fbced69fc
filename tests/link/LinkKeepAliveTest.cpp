// Keep-alive timing over a minute: probes every 10 s, a silent terminal dropped 50 s after
// its first probe, an answering one kept, a reset one dropped at once.
#include "FakeTerminal.h"
#include "LinkTestSupport.h"

#include <gtest/gtest.h>

using namespace linktest;
using zuvtest::FakeTerminal;
using Clock = std::chrono::steady_clock;

namespace {

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

TEST(LinkKeepAlive, silentTerminalsAreDroppedAnsweringOnesStay)
{
    startLibrary();
    EventLog events;
    FakeTerminal live, silent, broken;
    silent.setAnswerLive(false);
    for (FakeTerminal* t : {&live, &silent, &broken}) {
        ASSERT_TRUE(t->connect());
        ASSERT_TRUE(t->waitReceived("#ok", 3s));
        ASSERT_TRUE(events.waitConnect(t->localPort()));
    }
    // A terminal whose connection is reset goes at once, not by the timeout.
    const uint16_t brokenPort = broken.localPort();
    broken.reset();
    ASSERT_TRUE(events.waitDisconnect(brokenPort, 5s));

    // The first probe comes within 10 s of the connection.
    const Clock::time_point connected = Clock::now();
    ASSERT_TRUE(eventually([&] { return silent.liveProbes() > 0; }, 11s));
    const Clock::time_point firstProbe = Clock::now();
    EXPECT_LE(secondsBetween(connected, firstProbe), 10.5);

    ASSERT_TRUE(events.waitDisconnect(silent.localPort(), 55s));
    const double silence = secondsBetween(firstProbe, Clock::now());
    EXPECT_GE(silence, 48.5);
    EXPECT_LE(silence, 51.0);
    EXPECT_TRUE(silent.waitClosedByServer(1s));
    EXPECT_GE(silent.liveProbes(), 4);

    events.poll();
    EXPECT_EQ(events.disconnects(live.localPort()), 0);
    EXPECT_EQ(events.disconnects(silent.localPort()), 1);
    EXPECT_EQ(events.disconnects(brokenPort), 1);
    EXPECT_TRUE(live.isConnected());
    EXPECT_GE(live.liveProbes(), 5);
}

} // namespace
