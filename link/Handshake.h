#pragma once

#include <cstdint>

// New terminal connections: the accept thread and the per-connection handshake.
namespace zuvlink {

// Accept thread: places each connection in the lowest free slot and starts its handshake.
void acceptLoop(int listenSocket);
void acceptThread(); // acceptLoop on server.listenSocket

// What a handshake thread is started with: the slot and the connection placed in it.
struct HandshakeStart
{
    int slot;
    uint32_t generation;
};

// Greets the terminal, reads its MAC, drops an older slot of the same address and port,
// and reports the connection. `start` is a heap HandshakeStart owned by the handshake.
void handshakeThread(void* start);
void handshake(int slot, uint32_t generation);

// "00:1A:2B:..." from hardware address bytes.
void formatMac(const unsigned char* bytes, int count, char* out, unsigned size);

} // namespace zuvlink
