/*
 * Opens IPv4 sockets for tests that talk to a server on loopback. boundSocket and connectLoopback
 * return a descriptor that the caller must close, or -1; briefConnection and resetBurst build on
 * them and close their own.
 */
#include "TestSockets.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zuvtest {

sockaddr_in ipv4Address(const std::string& ip, uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // inet_addr already returns network byte order, so only the port needs converting.
    address.sin_addr.s_addr = inet_addr(ip.c_str());
    return address;
}

int boundSocket(int type, const std::string& ip, uint16_t port)
{
    const int s = ::socket(AF_INET, type, 0);
    if (s < 0)
        return -1;
    // The type may carry flags, which are masked off before comparing. SO_REUSEADDR lets a TCP
    // port be bound again while old connections on it are in TIME_WAIT.
    if ((type & ~(SOCK_NONBLOCK | SOCK_CLOEXEC)) == SOCK_STREAM) {
        const int one = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    const sockaddr_in local = ipv4Address(ip, port);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

int connectLoopback(uint16_t port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    const sockaddr_in to = ipv4Address("127.0.0.1", port);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

bool briefConnection(const std::string& fromIp, uint16_t port)
{
    const int s = boundSocket(SOCK_STREAM | SOCK_CLOEXEC, fromIp, 0);
    if (s < 0)
        return false;
    const sockaddr_in to = ipv4Address("127.0.0.1", port);
    const bool made = ::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    ::close(s);
    return made;
}

namespace {

// True when the server's first bytes on the connection begin with "#ok".
bool greeted(int s)
{
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, 1000) != 1)
        return false;
    char buffer[16];
    const ssize_t n = recv(s, buffer, sizeof buffer, MSG_DONTWAIT);
    // The length test comes first, so a closed connection (0), an error (-1) or a shorter answer
    // never reads unfilled bytes.
    return n >= 3 && std::string(buffer, 3) == "#ok";
}

} // namespace

int resetBurst(uint16_t port, int count)
{
    int greetings = 0;
    for (int i = 0; i < count; ++i) {
        const int s = connectLoopback(port);
        // A failed connection is skipped, not retried, so the result can be lower than count.
        if (s < 0)
            continue;
        if (greeted(s))
            ++greetings;
        // Lingering with a time of 0 makes close send a reset instead of an orderly end.
        linger hard{1, 0};
        setsockopt(s, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(s);
    }
    return greetings;
}

uint16_t localPortOf(int socket)
{
    // Starts zeroed, so a failed getsockname gives port 0.
    sockaddr_in me{};
    socklen_t size = sizeof me;
    getsockname(socket, reinterpret_cast<sockaddr*>(&me), &size);
    return ntohs(me.sin_port);
}

} // namespace zuvtest
