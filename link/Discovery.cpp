/*
 * Answers UDP requests in which a terminal writes its own IPv4 address as text, so that it learns
 * where the server is. The loop waits for a datagram, turns it into an address, looks up this
 * machine's own address and sends back a seven-byte packet. Between the helpers addresses stay in
 * network byte order, and 0 stands for "none", which ends the handling of that request without an
 * answer.
 */
#include "Discovery.h"

#include "LinkServer.h"
#include "Sockets.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace zuvlink {

namespace {

constexpr size_t kRequestLimit = 64; // a datagram of 64 bytes or more is no request

bool usable(uint32_t address)
{
    return address != 0 && address != INADDR_NONE;
}

bool loopback(uint32_t address)
{
    return (ntohl(address) >> 24) == 127;
}

// The host name's first address that a terminal can reach.
uint32_t hostNameAddress()
{
    char name[256] = {};
    // One byte less than the array is offered, so the zeroed last byte still ends a name that was
    // cut.
    if (gethostname(name, sizeof name - 1) != 0)
        return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0)
        return 0;
    uint32_t address = 0;
    for (addrinfo* at = found; at && address == 0; at = at->ai_next) {
        const uint32_t candidate = reinterpret_cast<sockaddr_in*>(at->ai_addr)->sin_addr.s_addr;
        if (usable(candidate) && !loopback(candidate))
            address = candidate;
    }
    freeaddrinfo(found);
    return address;
}

// Linux often resolves the host name to loopback only: take the first interface that is up.
uint32_t interfaceAddress()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    uint32_t address = 0;
    for (ifaddrs* at = list; at && address == 0; at = at->ifa_next) {
        // An interface without an address has a null ifa_addr; the family check makes the cast to
        // sockaddr_in below valid.
        if (!at->ifa_addr || at->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(at->ifa_flags & IFF_UP) || (at->ifa_flags & IFF_LOOPBACK))
            continue;
        const uint32_t candidate = reinterpret_cast<sockaddr_in*>(at->ifa_addr)->sin_addr.s_addr;
        if (usable(candidate) && !loopback(candidate))
            address = candidate;
    }
    freeifaddrs(list);
    return address;
}

void answer(int socket, uint32_t terminal, uint32_t serverAddress)
{
    unsigned char bytes[kDiscoveryAnswerSize];
    buildDiscoveryAnswer(serverAddress, bytes);
    // Terminals rely on the answer going to the address they wrote, not to the sender.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kDiscoveryPort);
    to.sin_addr.s_addr = terminal;
    sendto(socket, bytes, sizeof bytes, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

} // namespace

void buildDiscoveryAnswer(uint32_t serverAddress, unsigned char out[kDiscoveryAnswerSize])
{
    out[0] = 0x02;
    std::memcpy(out + 1, &serverAddress, 4);
    out[5] = out[1] ^ out[2] ^ out[3] ^ out[4];
    out[6] = 0x03;
}

uint32_t requestedAddress(const char* datagram, size_t size)
{
    // The size may be larger than the bytes received, so it must be checked before copyText reads
    // that far.
    if (size == 0 || size >= kRequestLimit)
        return 0;
    char text[kRequestLimit];
    copyText(text, sizeof text, datagram, size);
    const uint32_t address = textToAddress(text);
    // Malformed text arrives here as INADDR_NONE and is turned into 0, the value the caller tests
    // for.
    return usable(address) ? address : 0;
}

uint32_t serverAddress()
{
    const uint32_t address = hostNameAddress();
    return address ? address : interfaceAddress();
}

void discoveryThread()
{
    const int socket = server.discoverySocket;
    char datagram[kRequestLimit + 1];
    while (server.running) {
        if (!waitReadable(socket)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // MSG_TRUNC gives the datagram's real size, so an oversized one is recognised.
        const ssize_t size = recv(socket, datagram, sizeof datagram, MSG_DONTWAIT | MSG_TRUNC);
        if (size <= 0)
            continue;
        const uint32_t terminal = requestedAddress(datagram, static_cast<size_t>(size));
        if (terminal == 0)
            continue;
        // Looked up again for each request, so a changed network address shows in the next answer.
        const uint32_t address = serverAddress();
        if (address != 0)
            answer(socket, terminal, address);
    }
}

} // namespace zuvlink
