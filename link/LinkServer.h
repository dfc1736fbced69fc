#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <map>

// The one process-wide server object of the terminal link library, its slot table and the
// operations on slots that every other part of the library shares.
namespace zuvlink {

constexpr int kSlotCount = 512;
constexpr int kChunkSize = 30; // slots served by one keep-alive and one reader thread
constexpr int kChunkCount = (kSlotCount + kChunkSize - 1) / kChunkSize; // 18
constexpr uint16_t kTerminalPort = 6500;
constexpr uint16_t kDiscoveryPort = 7500;
constexpr unsigned kMsgWinReceiveData = 0x40A; // WM_USER + 10
constexpr int kNoSocket = -1; // descriptor 0 is a valid socket on POSIX, so "none" is -1

constexpr size_t kIpSize = 16;
constexpr size_t kMacSize = 18;
constexpr size_t kVersionSize = 256;
constexpr size_t kCodeSize = 33;
constexpr size_t kAnswerSize = 512;
constexpr size_t kNoticeSize = 50;
constexpr size_t kOutboxSize = 512; // no message to a terminal is longer than 511 bytes

// One TCP connection to a terminal. Every field is guarded by `lock`; nobody holds two slot
// locks at once. Locks are taken in this order only: a slot lock, connectMutex,
// disconnectMutex (a connection's end takes its connect out and queues its disconnect as one
// step).
struct TerminalSlot
{
    char ip[kIpSize] = {};           // dotted peer address; empty when free
    int32_t port = 0;                // peer port, host byte order
    char mac[kMacSize] = {};         // "00:1A:2B:3C:4D:5E"; empty until read for this connection
    char version[kVersionSize] = {}; // this connection's last version answer
    int socket = kNoSocket;          // kNoSocket while the slot is free
    char code[kCodeSize] = {};       // barcode not yet taken by the host
    char answer[kAnswerSize] = {};   // last configuration or version answer
    int64_t lastLive = 0;            // seconds, when the last "#live" came
    int64_t checkTime = 0;           // seconds, when the keep-alive thread last aged the slot

    // Beyond the protocol's fields:
    char barcodeNotice[kNoticeSize] = {}; // what the last barcode message points to
    char outbox[kOutboxSize] = {};        // the rest of a message a full socket did not take
    size_t outboxSize = 0;
    uint32_t generation = 0;              // bumped on every connect and close, so that a reader
                                          // never mistakes a reused descriptor for its own
    std::mutex lock;
};

// A connection as the host's events name it.
struct EventRecord
{
    uint32_t address; // IPv4, network byte order
    int32_t port;
};

struct PendingConnect
{
    EventRecord peer;
    uint32_t generation; // the slot's generation for this connection
};

struct PendingDisconnect
{
    EventRecord peer;
    int slot;
};

struct LinkServer
{
    // Terminal table: one slot per connection, found by linear scan in index order.
    TerminalSlot slots[kSlotCount];
    int32_t liveAge[kSlotCount] = {}; // -1 not timed, else whole seconds since lastLive (slot lock)

    // Lifecycle. Nothing ever clears `running`: the library's threads live as long as the process.
    std::atomic<int> running{1};
    std::atomic<bool> initialised{false};
    std::mutex initMutex; // serialises bInitialize
    std::atomic<void*> hostWindow{nullptr};
    unsigned msgWinReceiveData = kMsgWinReceiveData;
    std::atomic<bool> eventsEnabled{false}; // set by vGetMsgWinReceiveDataZR, never cleared

    // Sockets, open from the first successful bInitialize until the process ends.
    int listenSocket = kNoSocket;
    int discoverySocket = kNoSocket;

    // Events for the host. Each queue holds at most one entry per slot: a connection that
    // ends takes its waiting connect out, and a slot's next connection is not reported while
    // the end of its last one (or of an older connection from the same address and port)
    // still waits, so the host always takes a connection's end before anything of the next.
    // Slot index, lowest first, to the connection reported.
    std::map<int, PendingConnect> pendingConnects;
    // Per slot, the generation of the connection the host was told of (its connect or a
    // barcode taken): only its end is reported. Guarded by connectMutex.
    uint32_t announced[kSlotCount] = {};
    std::mutex connectMutex;
    std::deque<PendingDisconnect> pendingDisconnects; // oldest first
    std::mutex disconnectMutex;

    // One wake-up descriptor per reader thread: signalled when its chunk gains or loses a
    // connection, so that the reader can block on its sockets instead of polling.
    std::array<int, kChunkCount> readerWake;

    LinkServer() { readerWake.fill(-1); }
};

// Created at load with every field zero, never freed: detached threads may outlive exit().
extern LinkServer& server;

// A slot found by address and port, with its lock held. index is -1 when none matched.
struct LockedSlot
{
    int index = -1;
    std::unique_lock<std::mutex> lock;
    TerminalSlot* operator->() const { return &server.slots[index]; }
    TerminalSlot& operator*() const { return server.slots[index]; }
    explicit operator bool() const { return index >= 0; }
};

// Lowest index whose ip equals the text exactly and whose port equals port; -1 for none.
int findSlot(const char* ip, int port);
// Like findSlot, but keeps the found slot locked so that nobody closes it in between.
LockedSlot lockSlot(const char* ip, int port);

// True while the slot still holds the connection placed with this generation (slot lock held).
bool holdsConnection(const TerminalSlot& slot, uint32_t generation);

// The host is told of the slot's connection (connectMutex held).
void announce(int index, uint32_t generation);
// True while the end of this slot's last connection, or of one from this address and port,
// waits for the host: the slot's new connection is not reported before it (connectMutex held).
bool endStillQueued(int index, const EventRecord& peer);

// Sends one message on the slot's connection (slot lock held); true only when all of it went
// out now. A message goes out whole or not at all: what a full socket did not take of it is
// kept and sent first as soon as there is room, and nothing else is written before.
bool sendToSlot(int index, const char* data, size_t size);
// Sends what is kept of a message (slot lock held); true when nothing is left.
bool flushOutbox(TerminalSlot& slot);

// Ends one connection: closes it, reports it (events enabled, and the host told of it) and
// frees the slot.
void dropSlot(int index);
void dropSlotLocked(int index); // the caller holds the slot's lock
// Closes every connection without reporting it. Result 1.
int closeAllSlots();
// Every field of every slot to zero (no connection), every age to 0.
void resetSlots();

// Wakes the reader of the chunk holding this slot.
void wakeReader(int index);

// Copies at most cap - 1 bytes of text (len bytes, or up to its NUL) and terminates.
void copyText(char* to, size_t cap, const char* from, size_t len);
void copyText(char* to, size_t cap, const char* from);

// Monotonic time in whole seconds: the keep-alive clock.
int64_t nowSeconds();

// Dotted text and back, as the platform's conversions give them (0xFFFFFFFF for no address).
uint32_t textToAddress(const char* text);
void addressToText(uint32_t address, char* out, size_t size);

// startServer and the exported lifecycle.
bool startServer(void* window);
int initialize(void* window);
int terminate();

} // namespace zuvlink
