#include "StandardOutput.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvlink {

namespace {

constexpr int kOutput = 1;

bool wroteAll(ssize_t written, size_t size)
{
    return written == static_cast<ssize_t>(size);
}

// A pipe or terminal: a description of its own in non-blocking mode, so that the host's
// descriptor keeps its flags. Without /proc, only when poll says there is room.
bool writeStream(const char* data, size_t size)
{
    const int own = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0 && errno == ENXIO)
        return false; // a pipe that nobody reads
    if (own < 0) {
        pollfd p{kOutput, POLLOUT, 0};
        return poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) &&
               wroteAll(write(kOutput, data, size), size);
    }
    const bool done = wroteAll(write(own, data, size), size);
    close(own);
    return done;
}

} // namespace

bool writeOutputNow(const char* data, size_t size)
{
    struct stat info{};
    if (fstat(kOutput, &info) != 0)
        return false;
    // A regular file never stalls; a second description of it would write at its own offset.
    if (S_ISREG(info.st_mode))
        return wroteAll(write(kOutput, data, size), size);
    if (S_ISSOCK(info.st_mode))
        return wroteAll(send(kOutput, data, size, MSG_DONTWAIT | MSG_NOSIGNAL), size);
    return writeStream(data, size);
}

} // namespace zuvlink
