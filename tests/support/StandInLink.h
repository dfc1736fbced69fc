#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A stand-in for the terminal link library: the same exports, no sockets. A test
// scripts its events and answers through the StandInScript below and reads back every
// call the program made. The library is reached by name, as the program reaches the
// real one; the script comes from its one extra export, zuvStandInScript.

struct StandInEvent
{
    std::string ip;
    uint16_t port = 0;
    std::string code; // barcodes only
};

// What the stand-in knows about one connection, keyed by "ip:port".
struct StandInSlot
{
    bool hasMac = true;
    std::string mac;
    bool hasVersion = true;
    std::string version;
    // Steady-clock milliseconds before which the version reads empty: its answer is not in.
    int64_t versionFromMs = 0;
    int probeResult = 0; // TestZuv4700NewVersion
    std::string probeAnswer;
    int configResult = 0; // GetConfiguration
    std::string configAnswer;
    int sendResult = 1; // price, not-found and configuration sends
    // Non-empty: a terminal scanning as fast as it is answered. Each price or not-found answer
    // brings this code back at once, ahead of every other code (as the lowest slot would).
    std::string rescanCode;
};

struct StandInCall
{
    std::string name;
    std::vector<std::string> args; // texts as passed; numbers and flags in decimal
    int64_t atMs = 0;              // steady clock, milliseconds
};

struct StandInScript
{
    std::mutex lock;
    int initResult = 1;
    std::deque<StandInEvent> connects;
    std::deque<StandInEvent> disconnects;
    std::deque<StandInEvent> barcodes;
    // Codes as the real library keeps them: one a slot, a newer one in place of the older,
    // the lowest slot given first (before the queue above).
    std::map<int, StandInEvent> slotCodes;
    std::map<std::string, StandInSlot> connections;
    std::vector<StandInCall> calls;
    // While held, configuration reads wait (at most 30 s) before they answer: a terminal
    // slow to answer, for as long as the test wants.
    bool configHeld = false;
    std::condition_variable configGate;

    // Helpers for tests; each takes the lock.
    void reset();
    StandInSlot& slot(const std::string& ip, uint16_t port); // caller holds the lock
    void setSlot(const std::string& ip, uint16_t port, const StandInSlot& slot);
    void queueConnect(const std::string& ip, uint16_t port);
    void queueDisconnect(const std::string& ip, uint16_t port);
    void queueBarcode(const std::string& ip, uint16_t port, const std::string& code);
    void scanInSlot(int slot, const std::string& ip, uint16_t port, const std::string& code);
    static int64_t nowMs(); // steady clock
    size_t pendingBarcodes();
    std::vector<StandInCall> callsNamed(const std::string& name);
    std::vector<std::string> callNames();
    void record(const std::string& name, std::vector<std::string> args);
    void holdConfig(bool held);
};

using StandInScriptFn = StandInScript* (*)();
