/*
 * Holds the shared server object, the rules for its terminal slots and the startup of the worker
 * threads. Each slot is guarded by its own lock, and its generation number changes whenever a
 * connection is placed or ended, so a thread that remembers the number can tell whether its
 * connection is still there. Ending a connection either withdraws its unreported connect or queues
 * a disconnect for the host. Locks are taken in the order slot, connectMutex, disconnectMutex.
 * Outgoing data is sent directly, and the rest of a partly sent message waits in the slot's
 * outbox.
 */
#include "LinkServer.h"

#include "Discovery.h"
#include "Handshake.h"
#include "KeepAlive.h"
#include "Reader.h"
#include "Sockets.h"
#include "ThreadLauncher.h"
#include "platform/WindowMessage.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zuvlink {

// Created on the heap and never deleted, so no static destructor tears down the mutexes and queues
// at exit.
LinkServer& server = *new LinkServer();

namespace {

// Frees nothing: the threads still running at exit may use the object.
__attribute__((destructor)) void unloadLibrary()
{
    closeAllSlots();
}

bool matches(const TerminalSlot& slot, const char* ip, int port)
{
    // The socket is not checked, so a match does not prove a live connection; sendToSlot tests
    // that itself.
    return slot.port == port && std::strcmp(slot.ip, ip) == 0;
}

void closeSockets()
{
    closeSocket(server.listenSocket);
    closeSocket(server.discoverySocket);
    server.listenSocket = kNoSocket;
    server.discoverySocket = kNoSocket;
}

// The connection's connect, still waiting, goes with it: the host never heard of it and has
// nothing to undo. A connection the host was told of has its end queued, named by the
// address it had. Slot lock held. True when a disconnect was queued.
bool endConnection(int index, const TerminalSlot& slot)
{
    std::lock_guard<std::mutex> lock(server.connectMutex);
    const auto pending = server.pendingConnects.find(index);
    // An entry with another generation belongs to a different connection and is left alone.
    if (pending != server.pendingConnects.end() && pending->second.generation == slot.generation)
        server.pendingConnects.erase(pending);
    // If the host was told of generation 7, dropping 7 queues its end. The slot then moves on to
    // 8, so a second drop finds no match and reports nothing.
    if (!server.eventsEnabled || server.announced[index] != slot.generation)
        return false;
    std::lock_guard<std::mutex> queue(server.disconnectMutex);
    server.pendingDisconnects.push_back({{textToAddress(slot.ip), slot.port}, index});
    return true;
}

bool openReaderWakes()
{
    for (int& wake : server.readerWake) {
        // Descriptors left from a failed start are kept, and a retry opens only those still
        // lacking.
        if (wake < 0)
            wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wake < 0)
            return false;
    }
    return true;
}

} // namespace

int findSlot(const char* ip, int port)
{
    // The lock is released on return, so the slot may change hands before the index is used;
    // lockSlot avoids that.
    return lockSlot(ip, port).index;
}

LockedSlot lockSlot(const char* ip, int port)
{
    LockedSlot found;
    if (!ip)
        return found;
    for (int i = 0; i < kSlotCount; ++i) {
        std::unique_lock<std::mutex> lock(server.slots[i].lock);
        if (matches(server.slots[i], ip, port)) {
            found.index = i;
            // Moving the lock out keeps the slot locked for the caller; slots that do not match
            // are unlocked at the end of each pass.
            found.lock = std::move(lock);
            return found;
        }
    }
    return found;
}

bool holdsConnection(const TerminalSlot& slot, uint32_t generation)
{
    return slot.socket != kNoSocket && slot.generation == generation;
}

bool flushOutbox(TerminalSlot& slot)
{
    if (slot.outboxSize == 0)
        return true;
    const long sent = sendSome(slot.socket, slot.outbox, slot.outboxSize);
    if (sent > 0) {
        slot.outboxSize -= static_cast<size_t>(sent);
        // With 10 bytes waiting and 4 sent, the last 6 move to the front. The ranges can overlap,
        // hence memmove.
        std::memmove(slot.outbox, slot.outbox + sent, slot.outboxSize);
    }
    return slot.outboxSize == 0;
}

// The caller holds the slot lock. True means the whole message was sent now; false also covers a
// message whose rest is waiting in the outbox.
bool sendToSlot(int index, const char* data, size_t size)
{
    TerminalSlot& slot = server.slots[index];
    // An earlier remainder must go out first, or the new message would land in the middle of the
    // old one. The size limit ensures that any remainder fits the outbox.
    if (slot.socket == kNoSocket || size > kOutboxSize || !flushOutbox(slot))
        return false;
    const long sent = sendSome(slot.socket, data, size);
    if (sent == static_cast<long>(size))
        return true;
    if (sent > 0) {
        // The terminal must not see a cut message: the reader sends the rest once it can.
        slot.outboxSize = size - static_cast<size_t>(sent);
        std::memcpy(slot.outbox, data + sent, slot.outboxSize);
        wakeReader(index);
    }
    return false;
}

void dropSlot(int index)
{
    std::lock_guard<std::mutex> lock(server.slots[index].lock);
    dropSlotLocked(index);
}

// Called with connectMutex held, under which endConnection reads the value.
void announce(int index, uint32_t generation)
{
    server.announced[index] = generation;
}

bool endStillQueued(int index, const EventRecord& peer)
{
    std::lock_guard<std::mutex> lock(server.disconnectMutex);
    for (const PendingDisconnect& end : server.pendingDisconnects) {
        // A disconnect names only address and port, so the host could mistake an old end for that
        // of a newer connection if it heard of the newer one first.
        if (end.slot == index || (end.peer.address == peer.address && end.peer.port == peer.port))
            return true;
    }
    return false;
}

// Needs the slot lock held. endConnection must run before the fields are cleared, since it reads
// the address, port and generation of the connection that is ending.
void dropSlotLocked(int index)
{
    TerminalSlot& slot = server.slots[index];
    closeSocket(slot.socket);
    if (endConnection(index, slot))
        postWindowMessage(server.hostWindow, server.msgWinReceiveData, 0, 0);
    slot.socket = kNoSocket;
    slot.ip[0] = '\0';
    // A barcode the host has not yet fetched is discarded with its connection.
    slot.code[0] = '\0';
    slot.outboxSize = 0;
    // Makes holdsConnection fail for threads that still carry the old number.
    ++slot.generation;
    server.liveAge[index] = -1;
    wakeReader(index);
}

int closeAllSlots()
{
    for (int i = 0; i < kSlotCount; ++i) {
        TerminalSlot& slot = server.slots[i];
        std::lock_guard<std::mutex> lock(slot.lock);
        if (slot.socket == kNoSocket)
            continue;
        closeSocket(slot.socket);
        {
            // Not reported, and no connect left for it either.
            std::lock_guard<std::mutex> connects(server.connectMutex);
            server.pendingConnects.erase(i);
        }
        slot.socket = kNoSocket;
        slot.outboxSize = 0;
        ++slot.generation;
        wakeReader(i);
    }
    return 1;
}

// Closes no socket, so it may run only before connections exist. The generation is left as it is.
void resetSlots()
{
    for (int i = 0; i < kSlotCount; ++i) {
        TerminalSlot& slot = server.slots[i];
        std::lock_guard<std::mutex> lock(slot.lock);
        slot.ip[0] = '\0';
        slot.port = 0;
        std::memset(slot.mac, 0, sizeof slot.mac);
        std::memset(slot.version, 0, sizeof slot.version);
        slot.socket = kNoSocket;
        std::memset(slot.code, 0, sizeof slot.code);
        std::memset(slot.answer, 0, sizeof slot.answer);
        slot.lastLive = 0;
        slot.checkTime = 0;
        std::memset(slot.barcodeNotice, 0, sizeof slot.barcodeNotice);
        slot.outboxSize = 0;
        server.liveAge[i] = 0;
    }
}

void wakeReader(int index)
{
    const int wake = server.readerWake[index / kChunkSize];
    if (wake < 0)
        return;
    const uint64_t one = 1;
    // A full counter already means "wake up"; nothing to do about a failed write.
    if (write(wake, &one, sizeof one) < 0)
        return;
}

void copyText(char* to, size_t cap, const char* from, size_t len)
{
    if (cap == 0)
        return;
    size_t n = 0;
    if (from) {
        // Keeps one byte for the terminator: "hello" with a cap of 4 gives "hel". A null source
        // gives an empty string.
        while (n < len && n + 1 < cap && from[n] != '\0')
            ++n;
        std::memmove(to, from, n);
    }
    to[n] = '\0';
}

void copyText(char* to, size_t cap, const char* from)
{
    copyText(to, cap, from, static_cast<size_t>(-1));
}

int64_t nowSeconds()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, and the keep-alive code turns
    // these seconds back into time points of the same clock.
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t textToAddress(const char* text)
{
    return text ? inet_addr(text) : INADDR_NONE;
}

void addressToText(uint32_t address, char* out, size_t size)
{
    in_addr in{};
    in.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &in, text, sizeof text);
    copyText(out, size, text);
}

bool startServer(void* window)
{
    resetSlots();
    server.hostWindow = window;
    server.listenSocket = createSocket(SocketKind::Stream, kTerminalPort, 512, true);
    if (server.listenSocket == kNoSocket)
        return false;
    server.discoverySocket = createSocket(SocketKind::Datagram, kDiscoveryPort, 0, true);
    if (server.discoverySocket == kNoSocket || !openReaderWakes()) {
        closeSockets();
        return false;
    }
    watchWindowMessages();
    // Threads start last, after everything that can make the start fail, so a false return leaves
    // none running on closed sockets.
    IniciarUmaThread(acceptThread);
    IniciarThreads(kChunkSize, kSlotCount, ThreadLive);
    IniciarUmaThread(discoveryThread);
    IniciarThreads(kChunkSize, kSlotCount, ThreadRead);
    return true;
}

int initialize(void* window)
{
    // Concurrent first calls queue up here, so the sockets and threads are created once.
    std::lock_guard<std::mutex> lock(server.initMutex);
    if (server.initialised)
        return 1;
    if (!startServer(window))
        return 0;
    server.initialised = true;
    return 1;
}

int terminate()
{
    // The initialised flag stays set and the threads are not stopped here, so a later initialize
    // returns 1 without starting a second set.
    return closeAllSlots();
}

} // namespace zuvlink
