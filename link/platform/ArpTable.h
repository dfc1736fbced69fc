#pragma once

#include <cstddef>
#include <cstdint>

// The peer's hardware address, from the kernel's ARP table of the calling thread's network
// namespace. A loopback peer has no entry.
namespace zuvlink {

// Fills up to `size` bytes of the MAC of the IPv4 address (network byte order) and returns
// their count; 0 when the table has no complete entry for it.
size_t arpLookup(uint32_t address, unsigned char* mac, size_t size);

// The same over the text of an ARP table (the /proc/net/arp layout), for tests.
size_t arpLookupIn(const char* table, uint32_t address, unsigned char* mac, size_t size);

} // namespace zuvlink
