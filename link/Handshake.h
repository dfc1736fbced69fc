#pragma once

// New terminal connections: the accept thread and the per-connection handshake.
namespace zuvlink {

// Accept thread: places each connection in the lowest free slot and starts its handshake.
void acceptLoop(int listenSocket);
void acceptThread(); // acceptLoop on server.listenSocket

// Greets the terminal, reads its MAC, drops an older slot of the same address and port,
// and reports the connection. `slotIndex` is a heap int owned by the handshake.
void handshakeThread(void* slotIndex);
void handshake(int slot);

// "00:1A:2B:..." from hardware address bytes.
void formatMac(const unsigned char* bytes, int count, char* out, unsigned size);

} // namespace zuvlink
