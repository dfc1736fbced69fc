#include "Handshake.h"

#include "LinkServer.h"
#include "Sockets.h"
#include "ThreadLauncher.h"
#include "platform/ArpTable.h"
#include "platform/WindowMessage.h"

#include <arpa/inet.h>
#include <boost/algorithm/string/join.hpp>
#include <boost/format.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace zuvlink {

namespace {

// The lowest free slot takes the connection; -1 when all are in use. It starts with nothing
// of the slot's previous occupant: no version, no MAC, no answer.
int placeConnection(int connection, const sockaddr_in& peer, uint32_t* generation)
{
    for (int i = 0; i < kSlotCount; ++i) {
        TerminalSlot& slot = server.slots[i];
        std::lock_guard<std::mutex> lock(slot.lock);
        if (slot.socket != kNoSocket)
            continue;
        addressToText(peer.sin_addr.s_addr, slot.ip, sizeof slot.ip);
        slot.socket = connection;
        slot.port = ntohs(peer.sin_port);
        std::memset(slot.answer, 0, sizeof slot.answer);
        std::memset(slot.version, 0, sizeof slot.version);
        std::memset(slot.mac, 0, sizeof slot.mac);
        slot.outboxSize = 0;
        *generation = ++slot.generation;
        return i;
    }
    return -1;
}

// The first other connected slot with the same address and port is an older connection of
// the same terminal: drop it. Free slots keep their old port and never count.
void dropDuplicate(int slot, const char* ip, int port)
{
    for (int i = 0; i < kSlotCount; ++i) {
        if (i == slot)
            continue;
        TerminalSlot& other = server.slots[i];
        std::lock_guard<std::mutex> lock(other.lock);
        if (other.socket != kNoSocket && other.port == port && std::strcmp(other.ip, ip) == 0) {
            dropSlotLocked(i);
            return;
        }
    }
}

// Queues the connect with the address it had, unless the connection has ended meanwhile.
void reportConnection(int index, uint32_t generation)
{
    if (!server.eventsEnabled)
        return;
    {
        TerminalSlot& slot = server.slots[index];
        std::lock_guard<std::mutex> slotLock(slot.lock);
        if (!holdsConnection(slot, generation))
            return;
        std::lock_guard<std::mutex> lock(server.connectMutex);
        server.pendingConnects[index] = {{textToAddress(slot.ip), slot.port}, generation};
    }
    postWindowMessage(server.hostWindow, server.msgWinReceiveData, 0, 0);
}

// The MAC of the peer, stored only while the slot still holds the connection asked about.
void readMac(int index, uint32_t generation, const char* ip)
{
    unsigned char hardware[6];
    const size_t length = arpLookup(textToAddress(ip), hardware, sizeof hardware);
    if (length == 0)
        return;
    TerminalSlot& slot = server.slots[index];
    std::lock_guard<std::mutex> lock(slot.lock);
    if (holdsConnection(slot, generation))
        formatMac(hardware, static_cast<int>(length), slot.mac, sizeof slot.mac);
}

} // namespace

void acceptLoop(int listenSocket)
{
    while (server.running) {
        // Blocks until a connection waits, instead of trying every millisecond.
        if (!waitReadable(listenSocket)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        const int connection = accept4(listenSocket, reinterpret_cast<sockaddr*>(&peer), &size,
                                       SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0) {
            // Out of descriptors and the like: the connection stays queued, so do not spin.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        uint32_t generation = 0;
        const int slot = placeConnection(connection, peer, &generation);
        if (slot < 0) {
            // All 512 slots are in use: nobody would serve it.
            closeSocket(connection);
            continue;
        }
        wakeReader(slot);
        IniciarUmaThread(handshakeThread, new HandshakeStart{slot, generation});
    }
}

void acceptThread()
{
    acceptLoop(server.listenSocket);
}

void handshakeThread(void* start)
{
    HandshakeStart* record = static_cast<HandshakeStart*>(start);
    const HandshakeStart copy = *record;
    delete record;
    handshake(copy.slot, copy.generation);
}

void handshake(int a, uint32_t generation)
{
    TerminalSlot& slot = server.slots[a];
    char ip[kIpSize];
    int port;
    {
        // A connection that ended before this thread ran is neither greeted nor reported.
        std::lock_guard<std::mutex> lock(slot.lock);
        if (!holdsConnection(slot, generation))
            return;
        sendToSlot(a, "#ok", 3);
        copyText(ip, sizeof ip, slot.ip);
        port = slot.port;
    }
    readMac(a, generation, ip);
    dropDuplicate(a, ip, port);
    reportConnection(a, generation);
}

void formatMac(const unsigned char* bytes, int count, char* out, unsigned size)
{
    std::vector<std::string> parts;
    for (int i = 0; i < count; ++i)
        parts.push_back((boost::format("%02X") % static_cast<unsigned>(bytes[i])).str());
    copyText(out, size, boost::algorithm::join(parts, ":").c_str());
}

} // namespace zuvlink
