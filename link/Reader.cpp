#include "Reader.h"

#include "LinkServer.h"
#include "platform/WindowMessage.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace zuvlink {

namespace {

struct Watched
{
    int slot;
    int socket;
    uint32_t generation;
};

bool isBarcodeStart(std::string_view text)
{
    return text.size() >= 2 && text[0] == '#' && text[1] >= '0' && text[1] <= ':';
}

size_t buildNotice(TerminalSlot& slot)
{
    const size_t ipSize = std::strlen(slot.ip);
    const size_t codeSize = std::strlen(slot.code);
    char* out = slot.barcodeNotice;
    out[0] = static_cast<char>(ipSize + 30);
    std::memcpy(out + 1, slot.ip, ipSize);
    out[1 + ipSize] = static_cast<char>(codeSize + 30);
    std::memcpy(out + 2 + ipSize, slot.code, codeSize);
    const size_t size = 2 + ipSize + codeSize;
    out[size] = '\0';
    return size;
}

void reportBarcode(int index, uint32_t generation, const char* notice, size_t size)
{
    // The host learns of a connection that sends a barcode first from the barcode alone.
    if (server.eventsEnabled) {
        std::lock_guard<std::mutex> lock(server.connectMutex);
        const auto pending = server.pendingConnects.find(index);
        if (pending != server.pendingConnects.end() && pending->second.generation == generation)
            server.pendingConnects.erase(pending);
    }
    postWindowMessage(server.hostWindow, server.msgWinReceiveData,
                      reinterpret_cast<uintptr_t>(server.slots[index].barcodeNotice),
                      static_cast<intptr_t>(size), notice, size);
}

// One receive from a slot the poll named. The slot may have changed hands meanwhile.
void serveSlot(const Watched& watched)
{
    TerminalSlot& slot = server.slots[watched.slot];
    char message[kMessageSize + 1];
    char notice[kNoticeSize];
    size_t noticeSize = 0;
    {
        std::lock_guard<std::mutex> lock(slot.lock);
        if (slot.socket != watched.socket || !holdsConnection(slot, watched.generation))
            return;
        flushOutbox(slot);
        const ssize_t size = recv(slot.socket, message, kMessageSize, MSG_DONTWAIT);
        if (size == 0) {
            dropSlotLocked(watched.slot);
            return;
        }
        if (size < 0) {
            // Reset, broken or timed out: the connection is gone for good, and keeping its
            // slot until the keep-alive timeout would lock new terminals out.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                dropSlotLocked(watched.slot);
            return;
        }
        message[size] = '\0';
        noticeSize = sortMessage(slot, message, std::strlen(message), nowSeconds());
        if (noticeSize > 0)
            std::memcpy(notice, slot.barcodeNotice, noticeSize + 1);
    }
    if (noticeSize > 0)
        reportBarcode(watched.slot, watched.generation, notice, noticeSize);
}

void watchList(int init, int end, std::vector<Watched>& watched, std::vector<pollfd>& fds)
{
    watched.clear();
    fds.clear();
    fds.push_back({server.readerWake[init / kChunkSize], POLLIN, 0});
    for (int i = init; i < end && i < kSlotCount; ++i) {
        TerminalSlot& slot = server.slots[i];
        std::lock_guard<std::mutex> lock(slot.lock);
        if (slot.socket == kNoSocket)
            continue;
        watched.push_back({i, slot.socket, slot.generation});
        // Room for the rest of a message a full socket did not take is worth a wake-up too.
        const short events = slot.outboxSize > 0 ? POLLIN | POLLOUT : POLLIN;
        fds.push_back({slot.socket, events, 0});
    }
}

} // namespace

size_t sortMessage(TerminalSlot& slot, const char* text, size_t size, long long now)
{
    std::string_view message(text, size);
    size_t position = 0;

    const size_t live = message.find("#live");
    if (live != std::string_view::npos) {
        slot.lastLive = now;
        if (message.size() > 1 && message[1] == 'l')
            position = std::min<size_t>(5, message.size());
        else if (message.size() > 5)
            message = message.substr(0, live);
    }

    size_t noticeSize = 0;
    std::string_view rest = message.substr(position);
    if (isBarcodeStart(rest)) {
        const std::string_view code = rest.substr(1);
        copyText(slot.code, kCodeSize, code.data(), code.size());
        // A code that fills the field leaves the rest of the message in view.
        if (code.size() < kCodeSize - 1)
            position = message.size();
        noticeSize = buildNotice(slot);
    }

    rest = message.substr(position);
    if (rest.find("#config") != std::string_view::npos)
        copyText(slot.answer, kAnswerSize, rest.data(), rest.size());
    if (rest.find("zuv") != std::string_view::npos) {
        copyText(slot.version, kVersionSize, rest.data(), rest.size());
        copyText(slot.answer, kAnswerSize, rest.data(), rest.size());
    }
    return noticeSize;
}

void ThreadRead(int init, int end)
{
    std::vector<Watched> watched;
    std::vector<pollfd> fds;
    while (server.running) {
        watchList(init, end, watched, fds);
        // Blocks until a watched connection has data or the chunk changes.
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            if (read(fds[0].fd, &count, sizeof count) < 0)
                count = 0;
        }
        for (size_t k = 0; k < watched.size(); ++k)
            if (fds[k + 1].revents != 0)
                serveSlot(watched[k]);
    }
}

} // namespace zuvlink
