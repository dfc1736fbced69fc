#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <string>

// Plain IPv4 sockets for the fake terminals, the link tests and the benchmarks.
namespace zuvtest {

// The address of ip:port ("0.0.0.0": every local address).
sockaddr_in ipv4Address(const std::string& ip, uint16_t port);

// A socket of the type (SOCK_STREAM or SOCK_DGRAM, flags may be or-ed in) bound to ip:port,
// or -1. A stream socket may take a port whose old connections sit in TIME_WAIT; a port held
// by a listener still fails.
int boundSocket(int type, const std::string& ip, uint16_t port);

// A blocking TCP connection to 127.0.0.1:port, or -1.
int connectLoopback(uint16_t port);

// A connection from fromIp to 127.0.0.1:port, closed as soon as it is made: one step of a
// churn. True when the connect succeeded.
bool briefConnection(const std::string& fromIp, uint16_t port);

// `count` connections to 127.0.0.1:port one after the other, each reset (RST) once the server
// has greeted it or closed it (waiting at most 1 s), as terminals losing power right after
// connecting. Returns how many were greeted with "#ok".
int resetBurst(uint16_t port, int count);

// The local port the socket is bound to.
uint16_t localPortOf(int socket);

} // namespace zuvtest
