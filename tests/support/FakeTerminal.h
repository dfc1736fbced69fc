#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zuvtest {

// A price-check terminal on the far side of TCP port 6500, in plain POSIX sockets.
// Once connected, its own thread answers the server by itself:
//   "#ok"      -> the version answer (setVersion)
//   "#live?"   -> "#live" (setAnswerLive)
//   "#config2" -> the newer configuration answer (setConfig2Answer)
//   "#config"  -> the older configuration answer (setConfigAnswer)
// Everything the server sends is kept in received(). All members may be called from any thread.
class FakeTerminal
{
public:
    static constexpr uint16_t kServerPort = 6500;
    static constexpr const char* kDefaultVersion = "zuv5000|1.0.0";

    FakeTerminal();
    ~FakeTerminal(); // closes the connection and stops the thread
    FakeTerminal(const FakeTerminal&) = delete;
    FakeTerminal& operator=(const FakeTerminal&) = delete;

    // How the terminal answers; may be changed at any time, also while connected.
    void setVersion(const std::string& versionAnswer); // empty: never answers "#ok"
    void setAnswerLive(bool answer);                   // default true
    void setConfigAnswer(const std::string& answer);   // default: 7 fields and '5'; empty: silent
    void setConfig2Answer(const std::string& answer);  // default: 19 fields; empty: silent
    void setAnswerDelay(std::chrono::milliseconds delay); // before configuration answers
    // Non-empty: scans this code again the moment a price or not-found answer arrives, as a
    // terminal scanning as fast as it is answered.
    void setRescanOnAnswer(const std::string& code);
    // The local address to connect from (another 127.x.y.z makes another terminal on
    // loopback); empty: the system's choice.
    void setLocalAddress(const std::string& ip);

    // Connects (localPort 0: any source port) and starts answering. False when the
    // connection could not be made within the time.
    bool connect(const std::string& host = "127.0.0.1", uint16_t port = kServerPort,
                 uint16_t localPort = 0,
                 std::chrono::milliseconds timeout = std::chrono::seconds(3));
    void close();             // orderly close
    void reset();             // abortive close (RST), as a terminal losing power mid-connection
    bool isConnected() const; // false once either side closed
    bool waitClosedByServer(std::chrono::milliseconds timeout); // true when the server closed it

    std::string localIp() const; // address and source port as the server sees them
    uint16_t localPort() const;

    bool sendRaw(const std::string& bytes); // exactly these bytes, in one send
    // A barcode read: "#" and the code. Like a real terminal it scans only once it has
    // answered the greeting (waits up to 3 s), and not within 50 ms of that version answer,
    // so that the two never reach the server as one message.
    bool scan(const std::string& code);

    std::string received() const; // every byte received from the server so far
    bool waitReceived(const std::string& text, std::chrono::milliseconds timeout) const;
    int count(const std::string& text) const; // occurrences of text in received()
    void clearReceived();
    int liveProbes() const; // "#live?" probes received

    // Answer bodies in the terminal's field encoding: a length character ('0' + size), then the
    // text.
    static std::string encodeField(const std::string& text);
    // "#config2" and the 19 values as encoded fields.
    static std::string config2Answer(const std::vector<std::string>& values);
    // "#config", the 7 values as encoded fields, then the display time as one raw character.
    static std::string configAnswer(const std::vector<std::string>& values, char displayTime);

private:
    struct Pending
    {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };

    void run();
    void handle(const std::string& chunk);
    void flushDue();
    void closeSocket(bool abortive);

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::mutex sendMutex;
    int fd = -1;
    bool open = false;
    bool closedByServer = false;
    std::string ip;
    uint16_t port = 0;
    std::string version = kDefaultVersion;
    bool answerLive = true;
    std::string config;
    std::string config2;
    std::chrono::milliseconds answerDelay{0};
    std::string rescan;
    std::string localAddress;
    std::string inbox;
    int probes = 0;
    bool versionAnswered = false;
    std::chrono::steady_clock::time_point versionSentAt;
    std::vector<Pending> pending;
    std::atomic<bool> stopping{false};
    std::thread worker;
};

} // namespace zuvtest
