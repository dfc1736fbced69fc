/*
 * Plays a terminal over a real TCP connection: connect() opens the socket and starts a worker
 * thread, which reads what the server sends, records it and answers it. Answers either go out at
 * once or wait in a queue until their delay has passed. The test's threads and the worker share
 * the state under one mutex, with a condition variable for waiting, while a second mutex keeps
 * sends whole. Where both are needed, the send mutex is taken first. Closing stops and joins the
 * worker before the descriptor is released.
 */
#include "FakeTerminal.h"

#include "TestSockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zuvtest {

namespace {

const std::vector<std::string> kDefaultConfig = {
    "192.168.0.10", "192.168.0.50", "255.255.255.0", "PROMO", "", "", ""};

const std::vector<std::string> kDefaultConfig2 = {"192.168.0.50",
                                                  "192.168.0.10",
                                                  "192.168.0.1",
                                                  "255.255.255.0",
                                                  "LINHA 1",
                                                  "LINHA 2",
                                                  "LINHA 3",
                                                  "LINHA 4",
                                                  "LINHA 5",
                                                  "LINHA 6",
                                                  "LINHA 7",
                                                  "LINHA 8",
                                                  "5",
                                                  "50",
                                                  "0",
                                                  "1",
                                                  "loja",
                                                  "4",
                                                  "segredo"};

// False on a timeout or a poll error. True does not yet mean connected, because a refused
// connection also becomes writable; the caller has to read SO_ERROR.
bool waitWritable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLOUT, 0};
    return poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLOUT);
}

std::string encodeFields(const std::vector<std::string>& values)
{
    std::string fields;
    for (const std::string& value : values)
        fields += FakeTerminal::encodeField(value);
    return fields;
}

} // namespace

FakeTerminal::FakeTerminal()
    : config(configAnswer(kDefaultConfig, '5')), config2(config2Answer(kDefaultConfig2))
{
}

// Needed because destroying a std::thread that is still joinable ends the program.
FakeTerminal::~FakeTerminal()
{
    close();
}

void FakeTerminal::setVersion(const std::string& versionAnswer)
{
    std::lock_guard<std::mutex> lock(mutex);
    version = versionAnswer;
}

void FakeTerminal::setAnswerLive(bool answer)
{
    std::lock_guard<std::mutex> lock(mutex);
    answerLive = answer;
}

void FakeTerminal::setConfigAnswer(const std::string& answer)
{
    std::lock_guard<std::mutex> lock(mutex);
    config = answer;
}

void FakeTerminal::setConfig2Answer(const std::string& answer)
{
    std::lock_guard<std::mutex> lock(mutex);
    config2 = answer;
}

// Counts for requests that arrive from now on; answers already queued keep the due time they were
// given.
void FakeTerminal::setAnswerDelay(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(mutex);
    answerDelay = delay;
}

bool FakeTerminal::connect(const std::string& host, uint16_t serverPort, uint16_t localPort,
                           std::chrono::milliseconds timeout)
{
    // Ends any earlier connection and its worker first, since assigning to a running std::thread
    // would terminate the program.
    close();
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    int one = 1;
    // Lets a fixed local port be bound again while an earlier connection from it is still in
    // TIME_WAIT. TCP_NODELAY below sends small messages without holding them back to be merged.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string from;
    {
        std::lock_guard<std::mutex> lock(mutex);
        from = localAddress;
    }
    // Without a wanted port or address the bind is left out and the system picks both when
    // connecting.
    if (localPort != 0 || !from.empty()) {
        const sockaddr_in local = ipv4Address(from.empty() ? "0.0.0.0" : from, localPort);
        if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            ::close(s);
            return false;
        }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(serverPort);
    if (inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1) {
        ::close(s);
        return false;
    }
    // Non-blocking connect, so that a server that never accepts cannot hold the test.
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    int rc = ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (rc != 0 && errno != EINPROGRESS) {
        ::close(s);
        return false;
    }
    // A connect still in progress reports its result here: writable within the timeout and an
    // error of 0 mean success.
    int error = 0;
    socklen_t len = sizeof error;
    if (rc != 0 && (!waitWritable(s, static_cast<int>(timeout.count())) ||
                    getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0)) {
        ::close(s);
        return false;
    }
    // Blocking again, so that a send waits for buffer space instead of stopping partway.
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) & ~O_NONBLOCK);

    // Asked of the socket because the system may have chosen the port: localPort 0 ends up as a
    // real number here.
    sockaddr_in me{};
    socklen_t meLen = sizeof me;
    getsockname(s, reinterpret_cast<sockaddr*>(&me), &meLen);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &me.sin_addr, text, sizeof text);
    {
        // Clears what the last connection left behind. This must come before the worker starts, as
        // it copies fd once and begins filling inbox.
        std::lock_guard<std::mutex> lock(mutex);
        fd = s;
        open = true;
        closedByServer = false;
        ip = text;
        port = ntohs(me.sin_port);
        inbox.clear();
        probes = 0;
        pending.clear();
        versionAnswered = false;
        versionSentAt = {};
    }
    // closeSocket() left this true, and the worker would leave its loop at once if it started
    // before the reset.
    stopping = false;
    worker = std::thread(&FakeTerminal::run, this);
    return true;
}

void FakeTerminal::close()
{
    closeSocket(false);
}

void FakeTerminal::reset()
{
    closeSocket(true);
}

void FakeTerminal::closeSocket(bool abortive)
{
    // The join comes before the locks, because the worker takes both of them and would otherwise
    // deadlock with this thread. It comes before ::close() so that the worker cannot poll a
    // descriptor number that has been given to another socket.
    stopping = true;
    if (worker.joinable())
        worker.join();
    std::lock_guard<std::mutex> sendLock(sendMutex);
    std::lock_guard<std::mutex> lock(mutex);
    if (fd >= 0) {
        if (abortive) {
            // Lingering for zero seconds makes ::close() drop unsent data and send a reset instead
            // of the normal close.
            linger hard{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        ::close(fd);
        fd = -1;
    }
    open = false;
    // Wakes a scan() still waiting for the version answer. closedByServer stays as it was, so
    // waitClosedByServer() does not take this side's close for the server's.
    changed.notify_all();
}

bool FakeTerminal::isConnected() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return open;
}

bool FakeTerminal::waitClosedByServer(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [this] { return closedByServer; });
}

std::string FakeTerminal::localIp() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return ip;
}

uint16_t FakeTerminal::localPort() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return port;
}

bool FakeTerminal::sendRaw(const std::string& bytes)
{
    // Held through the whole send, so messages from the worker and from a test do not mix and
    // closeSocket() cannot release the descriptor meanwhile. The state mutex is held only to copy
    // fd, so a slow send does not block readers of the state.
    std::lock_guard<std::mutex> lock(sendMutex);
    int s;
    {
        std::lock_guard<std::mutex> stateLock(mutex);
        if (!open)
            return false;
        s = fd;
    }
    // MSG_NOSIGNAL turns writing to a closed connection into a failed send instead of a SIGPIPE
    // that would kill the test. A partial send counts as failure.
    return ::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

void FakeTerminal::setRescanOnAnswer(const std::string& code)
{
    std::lock_guard<std::mutex> lock(mutex);
    rescan = code;
}

void FakeTerminal::setLocalAddress(const std::string& ip)
{
    std::lock_guard<std::mutex> lock(mutex);
    localAddress = ip;
}

bool FakeTerminal::scan(const std::string& code)
{
    std::chrono::steady_clock::time_point due;
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!version.empty())
            changed.wait_for(lock, std::chrono::seconds(3),
                             [this] { return versionAnswered || !open; });
        // With the version sent at 100 ms, a scan at 120 ms sleeps until 150 ms. If no version was
        // sent on this connection, the time point is still the clock's zero and the sleep ends at
        // once.
        due = versionSentAt + std::chrono::milliseconds(50);
    }
    std::this_thread::sleep_until(due);
    return sendRaw("#" + code);
}

std::string FakeTerminal::received() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return inbox;
}

// Searches everything kept since the last clear, so text that came before the call counts, as does
// text split over several reads.
bool FakeTerminal::waitReceived(const std::string& text, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return inbox.find(text) != std::string::npos; });
}

int FakeTerminal::count(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    // Matches do not overlap: "aa" is found twice in "aaaa". An empty text counts as 0; without
    // that test the search would never move forward.
    for (size_t at = inbox.find(text); !text.empty() && at != std::string::npos;
         at = inbox.find(text, at + text.size()))
        ++n;
    return n;
}

void FakeTerminal::clearReceived()
{
    std::lock_guard<std::mutex> lock(mutex);
    inbox.clear();
}

int FakeTerminal::liveProbes() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return probes;
}

std::string FakeTerminal::encodeField(const std::string& text)
{
    return std::string(1, static_cast<char>('0' + text.size())) + text;
}

std::string FakeTerminal::config2Answer(const std::vector<std::string>& values)
{
    return "#config2" + encodeFields(values);
}

std::string FakeTerminal::configAnswer(const std::vector<std::string>& values, char displayTime)
{
    // The last character has no length in front: '5' is added as "5", not as "15".
    return "#config" + encodeFields(values) + displayTime;
}

void FakeTerminal::run()
{
    int s;
    {
        std::lock_guard<std::mutex> lock(mutex);
        s = fd;
    }
    char buffer[4096];
    while (!stopping) {
        flushDue();
        pollfd p{s, POLLIN, 0};
        // The 10 ms limit bounds how long an idle worker takes to notice a stop request or a
        // queued answer falling due.
        if (poll(&p, 1, 10) <= 0)
            continue;
        ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
        if (n > 0) {
            handle(std::string(buffer, static_cast<size_t>(n)));
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Reached when recv() returns 0, an orderly close, or fails for good, as after a reset.
        // The descriptor stays open until closeSocket() releases it.
        std::lock_guard<std::mutex> lock(mutex);
        open = false;
        closedByServer = true;
        changed.notify_all();
        return;
    }
}

void FakeTerminal::handle(const std::string& chunk)
{
    // Answers are collected under the lock and sent after it is released, because sendRaw() locks
    // the same mutex, which is not recursive.
    std::vector<std::string> now;
    {
        std::lock_guard<std::mutex> lock(mutex);
        inbox += chunk;
        const auto due = std::chrono::steady_clock::now() + answerDelay;
        // Several server messages may arrive in one chunk: answer each of them.
        for (size_t at = chunk.find('#'); at != std::string::npos; at = chunk.find('#', at + 1)) {
            // Each '#' is tried as the start of a message, so "#ok#live?" yields the version and
            // then "#live". "#config2" has to be tested before "#config", which is a prefix of it.
            const std::string rest = chunk.substr(at);
            if (rest.compare(0, 3, "#ok") == 0 && !version.empty()) {
                now.push_back(version);
            } else if (rest.compare(0, 6, "#live?") == 0) {
                ++probes;
                if (answerLive)
                    now.push_back("#live");
            } else if (rest.compare(0, 8, "#config2") == 0) {
                if (!config2.empty())
                    pending.push_back({due, config2});
            } else if (rest.compare(0, 7, "#config") == 0) {
                if (!config.empty())
                    pending.push_back({due, config});
            } else if (!rescan.empty() && rest.compare(0, 3, "#ok") != 0 &&
                       rest.compare(0, 8, "#rconfig") != 0) {
                // "#ok" is ruled out again above because, with an empty version, it falls through
                // the first branch and would set off a scan.
                now.push_back("#" + rescan); // a price or not-found answer
            }
        }
        changed.notify_all();
    }
    for (const std::string& answer : now)
        sendRaw(answer);
    if (!now.empty()) {
        std::lock_guard<std::mutex> lock(mutex);
        // Recorded only after the send, so that the pause in scan() is measured from when the
        // version really went out.
        if (!versionAnswered && !version.empty() && now.front() == version) {
            versionAnswered = true;
            versionSentAt = std::chrono::steady_clock::now();
            changed.notify_all();
        }
    }
    // Sends an answer with no delay right away instead of on the worker's next round.
    flushDue();
}

void FakeTerminal::flushDue()
{
    std::vector<std::string> ready;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto now = std::chrono::steady_clock::now();
        for (auto it = pending.begin(); it != pending.end();) {
            // With a delay of 200 ms, a request read at 1000 ms is due at 1200 ms and goes out on
            // the first pass from then on. Answers due together keep the order of their requests.
            if (it->due <= now) {
                ready.push_back(it->bytes);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const std::string& answer : ready)
        sendRaw(answer);
}

} // namespace zuvtest
