#pragma once

#include <cstddef>

// Reader threads: receive from the connected slots of a chunk and sort each message into
// its slot (keep-alive answer, barcode, configuration answer, version answer).
namespace zuvlink {

struct TerminalSlot;

constexpr size_t kMessageSize = 512; // one receive is one message

void ThreadRead(int init, int end);

// Sorts one message into the slot, whose lock the caller holds. Returns the length of the
// slot's new barcodeNotice, or 0 when the message held no barcode.
size_t sortMessage(TerminalSlot& slot, const char* message, size_t size, long long now);

} // namespace zuvlink
