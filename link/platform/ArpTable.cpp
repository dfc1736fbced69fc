#include "ArpTable.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace zuvlink {

namespace {

constexpr unsigned kCompleteEntry = 0x2; // ATF_COM: the hardware address is known

size_t parseMac(const std::string& text, unsigned char* mac, size_t size)
{
    unsigned bytes[6];
    char tail;
    if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x%c", &bytes[0], &bytes[1], &bytes[2], &bytes[3],
                    &bytes[4], &bytes[5], &tail) != 6)
        return 0;
    size_t n = 0;
    for (; n < 6 && n < size; ++n)
        mac[n] = static_cast<unsigned char>(bytes[n]);
    return n;
}

// The flags column, hexadecimal ("0x2"); false when it is not a number.
bool parseFlags(const std::string& text, unsigned long* flags)
{
    errno = 0;
    char* end = nullptr;
    *flags = std::strtoul(text.c_str(), &end, 16);
    return errno == 0 && end != text.c_str() && *end == '\0';
}

} // namespace

size_t arpLookupIn(const char* table, uint32_t address, unsigned char* mac, size_t size)
{
    std::istringstream lines(table ? table : "");
    std::string line;
    std::getline(lines, line); // heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string ip, type, flags, hardware;
        if (!(fields >> ip >> type >> flags >> hardware))
            continue;
        in_addr entry{};
        if (inet_pton(AF_INET, ip.c_str(), &entry) != 1 || entry.s_addr != address)
            continue;
        unsigned long value = 0;
        if (!parseFlags(flags, &value))
            continue; // a line that does not parse says nothing
        if (!(value & kCompleteEntry))
            return 0;
        return parseMac(hardware, mac, size);
    }
    return 0;
}

size_t arpLookup(uint32_t address, unsigned char* mac, size_t size)
{
    // thread-self: the table of this thread's network namespace, not the process leader's.
    for (const char* path : {"/proc/thread-self/net/arp", "/proc/net/arp"}) {
        std::ifstream file(path);
        if (!file)
            continue;
        std::stringstream text;
        text << file.rdbuf();
        return arpLookupIn(text.str().c_str(), address, mac, size);
    }
    return 0;
}

} // namespace zuvlink
