/*
 * Copies posted messages to a local datagram socket named by an environment variable.
 * watchWindowMessages fills the shared watcher once, and postWindowMessage then only reads it
 * without a lock, so the setup must come before any posting thread.
 */
#include "WindowMessage.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zuvlink {

namespace {

// Written once, before the library's threads start; read-only afterwards.
struct Watcher
{
    bool active = false;
    sockaddr_un address{};
    int socket = -1;
};

Watcher watcher;
std::once_flag watchOnce;

} // namespace

void watchWindowMessages()
{
    std::call_once(watchOnce, [] {
        const char* path = std::getenv(kWatchVariable);
        // The path must be shorter than sun_path, which leaves room for the terminating NUL that
        // strcpy writes below.
        if (!path || !*path || std::strlen(path) >= sizeof watcher.address.sun_path)
            return;
        watcher.socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (watcher.socket < 0)
            return;
        watcher.address.sun_family = AF_UNIX;
        std::strcpy(watcher.address.sun_path, path);
        // Set last, so a missing path or failed socket leaves every post a no-op.
        watcher.active = true;
    });
}

void postWindowMessage(void* window, unsigned message, uintptr_t wParam, intptr_t lParam,
                       const char* attached, size_t attachedSize)
{
    if (!watcher.active)
        return;
    PostedMessage posted{};
    posted.window = reinterpret_cast<uintptr_t>(window);
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    if (attached) {
        // A 100-byte attachment is cut to 64; the datagram keeps its fixed size and unused bytes
        // stay zero.
        posted.attachedSize = static_cast<uint32_t>(std::min(attachedSize, kMaxAttachment));
        std::memcpy(posted.attached, attached, posted.attachedSize);
    }
    // Never waits: a watcher that is gone or full simply misses the message.
    sendto(watcher.socket, &posted, sizeof posted, MSG_DONTWAIT,
           reinterpret_cast<const sockaddr*>(&watcher.address), sizeof watcher.address);
}

} // namespace zuvlink
