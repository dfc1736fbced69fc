#pragma once

#include <cstddef>
#include <cstdint>

// The posted window message to the host. Linux has no window messages and the host never
// handles them, so a post goes nowhere unless a watcher asked for it: when the variable
// ZUV_LINK_WATCH names a local datagram socket at bInitialize, every post is copied there as
// one PostedMessage, without waiting. Any handle value is harmless: it is never dereferenced.
namespace zuvlink {

constexpr const char* kWatchVariable = "ZUV_LINK_WATCH";
constexpr size_t kMaxAttachment = 64;

struct PostedMessage
{
    uint64_t window;
    uint32_t message;
    uint32_t attachedSize; // bytes of `attached` that are used
    uint64_t wParam;
    int64_t lParam;
    char attached[kMaxAttachment]; // copy of what wParam points to, when it points to text
};

// Reads the watcher's address; called once by the first bInitialize, before any post.
void watchWindowMessages();

// Non-blocking post. `attached` is what wParam points to, if anything, copied for a watcher.
void postWindowMessage(void* window, unsigned message, uintptr_t wParam, intptr_t lParam,
                       const char* attached = nullptr, size_t attachedSize = 0);

} // namespace zuvlink
