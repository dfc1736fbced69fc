#pragma once

#include <cstddef>

// The library's echo lines on the process's standard output.
namespace zuvlink {

// Writes the bytes to standard output only if it takes them at once; a stalled reader (a full
// pipe, a paused terminal) loses the line instead of holding up the caller. False when dropped.
bool writeOutputNow(const char* data, size_t size);

} // namespace zuvlink
