/*
 * Packs the kernel release reported by uname into one version word, with 0 for failure.
 */
#include "OsVersion.h"

#include <cstdio>
#include <sys/utsname.h>

namespace zuvlink {

uint32_t versionWordOf(const char* release)
{
    unsigned major = 0, minor = 0, build = 0;
    if (!release || std::sscanf(release, "%u.%u.%u", &major, &minor, &build) < 1)
        return 0;
    // "6.1.0" gives 0x0106; numbers that sscanf does not reach stay 0.
    return (major & 0xFF) | (minor & 0xFF) << 8 | (build & 0x7FFF) << 16;
}

uint32_t osVersionWord()
{
    utsname name{};
    if (uname(&name) != 0)
        return 0;
    return versionWordOf(name.release);
}

} // namespace zuvlink
