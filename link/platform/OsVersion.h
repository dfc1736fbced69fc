#pragma once

#include <cstdint>

// The operating system's version word, in the layout of the classic version call:
// major in bits 0-7, minor in bits 8-15, build in bits 16-30.
namespace zuvlink {

uint32_t osVersionWord();
uint32_t versionWordOf(const char* release); // from a kernel release such as "6.1.0-18-amd64"

} // namespace zuvlink
