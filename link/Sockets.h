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

// One send without waiting: the number of bytes the socket took, or -1 (none, or an error).
// Never raises SIGPIPE.
long sendSome(int socket, const char* data, size_t size);

// Blocks until the socket is readable (or in error). False on a poll failure.
bool waitReadable(int socket);

} // namespace zuvlink
