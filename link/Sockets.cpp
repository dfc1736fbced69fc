#include "Sockets.h"

#include "LinkServer.h"

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zuvlink {

int createSocket(SocketKind kind, uint16_t port, int backlog, bool nonBlocking)
{
    // POSIX sockets need no start-up of a socket layer.
    int type = (kind == SocketKind::Stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC;
    if (nonBlocking)
        type |= SOCK_NONBLOCK;
    const int s = ::socket(AF_INET, type, 0);
    if (s < 0)
        return kNoSocket;
    if (kind == SocketKind::Stream) {
        // A restarted server must bind its port while old connections sit in TIME_WAIT;
        // a port held by another listener still fails to bind.
        const int one = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        (kind == SocketKind::Stream && ::listen(s, backlog) != 0)) {
        ::close(s);
        return kNoSocket;
    }
    return s;
}

void closeSocket(int socket)
{
    if (socket != kNoSocket)
        ::close(socket);
}

long sendSome(int socket, const char* data, size_t size)
{
    if (socket == kNoSocket)
        return -1;
    return static_cast<long>(::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT));
}

bool waitReadable(int socket)
{
    pollfd p{socket, POLLIN, 0};
    for (;;) {
        const int rc = poll(&p, 1, -1);
        if (rc > 0)
            return true;
        if (rc < 0 && errno != EINTR)
            return false;
    }
}

} // namespace zuvlink
