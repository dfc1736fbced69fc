#pragma once

#include <cstddef>
#include <cstdint>

// UDP discovery: a terminal names its own IPv4 address, the server answers with its own.
namespace zuvlink {

constexpr size_t kDiscoveryAnswerSize = 7;

void discoveryThread(); // body of the discovery thread, on server.discoverySocket

// 0x02, the address (network byte order), the XOR of its four bytes, 0x03.
void buildDiscoveryAnswer(uint32_t serverAddress, unsigned char out[kDiscoveryAnswerSize]);

// The terminal address of a request, or 0 when the request is to be ignored.
uint32_t requestedAddress(const char* datagram, size_t size);

// The server's address for terminals, in network byte order; 0 when there is none usable.
uint32_t serverAddress();

} // namespace zuvlink
