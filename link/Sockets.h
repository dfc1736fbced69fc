#pragma once

#include <cstddef>
#include <cstdint>

// Socket helpers of the link library: POSIX sockets, no layer of their own.
namespace zuvlink {

enum class SocketKind { Stream, Datagram };

// An IPv4 socket bound to all local addresses on port (listening, for a stream socket), or
// kNoSocket when it cannot be created or bound.
int createSocket(SocketKind kind, uint16_t port, int backlog, bool nonBlocking);
void closeSocket(int socket);

// One send of all the bytes; true only when every byte went out. Never raises SIGPIPE.
bool sendAll(int socket, const char* data, size_t size);

// Blocks until the socket is readable (or in error). False on a poll failure.
bool waitReadable(int socket);

} // namespace zuvlink
