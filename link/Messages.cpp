#include "Messages.h"

#include "LinkServer.h"
#include "Sockets.h"
#include "platform/StandardOutput.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace zuvlink {

namespace {

constexpr size_t kMaxPush = 511; // what a terminal's receive buffer takes
constexpr int kAnswerChecks = 10;
constexpr size_t kParsedSize = 80; // each output buffer of the parsed query
// The longest text a length character can state: terminals read '0' to 0x7F.
constexpr size_t kMaxFieldSize = 0x7F - 0x30;

std::string capped(const char* text, size_t cap)
{
    std::string value = text ? text : "";
    if (value.size() > cap)
        value.resize(cap);
    return value;
}

bool olderGeneration(const TerminalSlot& slot)
{
    return std::strstr(slot.version, "4700") != nullptr;
}

bool empty(const char* text)
{
    return !text || *text == '\0';
}

// Never called under a slot lock: a line that standard output cannot take at once is lost.
void echo(const std::string& line)
{
    const std::string masked = maskPassword(line) + "\n";
    writeOutputNow(masked.data(), masked.size());
}

bool hasRequiredValues(const ConfigurationValues& v)
{
    return v.terminalIp && v.serverIp && v.netmask && v.lines[0] && v.lines[1] && v.lines[2] &&
           v.lines[3] && v.displayTime;
}

// The encoded fields one after the other; false when a text is too long for its length
// character, which would garble this field and every later one.
bool encodeAll(const std::vector<std::string>& fields, std::string& out)
{
    for (const std::string& field : fields) {
        if (field.size() > kMaxFieldSize)
            return false;
        out += encodeField(field);
    }
    return true;
}

void clearAnswer(const char* ip, int port)
{
    LockedSlot slot = lockSlot(ip, port);
    if (slot)
        std::memset(slot->answer, 0, sizeof slot->answer);
}

// Takes the answer into the caller's output; false when a parse fails. Whatever is to be
// echoed goes to `shown`, written once the slot's lock is released.
bool takeAnswer(ConfigQuery kind, TerminalSlot& slot, char* answer, char* const* outputs,
                std::string& shown)
{
    if (kind == ConfigQuery::Older && outputs) {
        if (!parseOlderConfiguration(slot.answer, outputs))
            return false;
    } else {
        copyText(answer, kAnswerSize, slot.answer);
        shown = slot.answer;
    }
    std::memset(slot.answer, 0, sizeof slot.answer);
    return true;
}

enum class Check { Waiting, Taken, Failed };

// One look at the slot: only an answer from the connection that was asked counts, and a
// connection that has ended will not answer any more.
Check checkAnswer(ConfigQuery kind, int index, uint32_t generation, char* answer,
                  char* const* outputs, std::string& shown)
{
    TerminalSlot& slot = server.slots[index];
    std::lock_guard<std::mutex> lock(slot.lock);
    if (!holdsConnection(slot, generation))
        return Check::Failed;
    if (!std::strstr(slot.answer, "#config"))
        return Check::Waiting;
    return takeAnswer(kind, slot, answer, outputs, shown) ? Check::Taken : Check::Failed;
}

// Sends the query and waits up to ten checks for the answer, which it takes.
bool askAndWait(ConfigQuery kind, const char* ip, int port, char* answer, char* const* outputs)
{
    int index;
    uint32_t generation;
    {
        LockedSlot slot = lockSlot(ip, port);
        if (!slot)
            return false;
        const bool older = kind == ConfigQuery::Older ||
                           (kind == ConfigQuery::ByVersion && olderGeneration(*slot));
        const char* message = older ? "#config" : "#config2";
        if (!sendToSlot(slot.index, message, std::strlen(message)))
            return false;
        index = slot.index;
        generation = slot->generation;
    }
    // A leftover answer of an earlier query that gave up is taken at the first check.
    for (int check = 0; check < kAnswerChecks; ++check) {
        std::string shown;
        const Check result = checkAnswer(kind, index, generation, answer, outputs, shown);
        if (!shown.empty())
            echo(shown);
        if (result != Check::Waiting)
            return result == Check::Taken;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return false;
}

bool query(ConfigQuery kind, const char* ip, int port, char* answer, char* const* outputs)
{
    if (empty(ip))
        return false;
    if (askAndWait(kind, ip, port, answer, outputs))
        return true;
    // Every failure, a failed send included, drops what a later query would otherwise take.
    if (kind != ConfigQuery::Newer)
        clearAnswer(ip, port);
    return false;
}

// Reads one encoded field at `at`; `more` asks for at least one character after it.
bool readField(const std::string& body, size_t& at, char* out, bool more)
{
    if (at >= body.size())
        return false;
    const unsigned char length = static_cast<unsigned char>(body[at]);
    if (length < 0x30 || length > 0x7F)
        return false;
    const size_t size = length - 0x30;
    const size_t next = at + 1 + size;
    if (more ? next >= body.size() : next > body.size())
        return false;
    if (out)
        copyText(out, kParsedSize, body.data() + at + 1, size);
    at = next;
    return true;
}

} // namespace

void applyLineRule(char* line)
{
    if (line && std::strlen(line) > 40)
        line[20] = '\0';
}

std::string encodeField(const std::string& text)
{
    return std::string(1, static_cast<char>(0x30 + text.size())) + text;
}

bool sendTwoLinePrice(const char* ip, int port, char* line1, char* line2)
{
    return sendFourLinePrice(ip, port, line1, line2, nullptr, nullptr);
}

bool sendFourLinePrice(const char* ip, int port, char* line1, char* line2, char* line3, char* line4)
{
    applyLineRule(line1);
    applyLineRule(line2);
    if (empty(line1) || empty(line2))
        return false;
    std::string message = std::string("#") + line1 + "|" + line2;
    if (!empty(line3)) {
        applyLineRule(line3);
        message += std::string("|") + line3;
    }
    if (!empty(line4)) {
        applyLineRule(line4);
        if (empty(line3))
            message += "| "; // keeps line 4 on the fourth row
        message += std::string("|") + line4;
    }
    LockedSlot slot = lockSlot(ip, port);
    return slot && sendToSlot(slot.index, message.data(), message.size());
}

bool sendNotFound(const char* ip, int port)
{
    LockedSlot slot = lockSlot(ip, port);
    return slot && sendToSlot(slot.index, "#nfound", 7);
}

std::string configurationMessage(const ConfigurationValues& v, bool older)
{
    if (!hasRequiredValues(v))
        return std::string();
    const std::vector<std::string> fields = {capped(v.terminalIp, 15),
                                             capped(v.serverIp, 15),
                                             capped(v.gateway, 15),
                                             capped(v.netmask, 15),
                                             capped(v.lines[0], 20),
                                             capped(v.lines[1], 20),
                                             capped(v.lines[2], 20),
                                             capped(v.lines[3], 20),
                                             capped(v.lines[4], 20),
                                             capped(v.lines[5], 20),
                                             capped(v.lines[6], 20),
                                             capped(v.lines[7], 20),
                                             capped(v.displayTime, std::string::npos),
                                             capped(v.contrast, 2),
                                             v.quiet ? "1" : "0",
                                             v.wifi ? "1" : "0",
                                             capped(v.ssid, 32),
                                             capped(v.security, std::string::npos),
                                             capped(v.password, 63)};
    std::string message = older ? "#rconfig" : "#rconfig2";
    if (older) {
        // The display time goes unencoded.
        if (!encodeAll({fields[1], fields[0], fields[3], fields[4], fields[5], fields[6], fields[7]},
                       message))
            return std::string();
        return message + fields[12];
    }
    return encodeAll(fields, message) ? message : std::string();
}

bool sendConfigurationMessage(const char* ip, int port, const ConfigurationValues& values)
{
    if (empty(ip) || !hasRequiredValues(values))
        return false;
    std::string message;
    bool sent;
    {
        LockedSlot slot = lockSlot(ip, port);
        if (!slot)
            return false;
        message = configurationMessage(values, olderGeneration(*slot));
        if (message.empty() || message.size() > kMaxPush)
            return false;
        sent = sendToSlot(slot.index, message.data(), message.size());
    }
    echo("config: " + message);
    return sent;
}

bool queryConfiguration(ConfigQuery kind, const char* ip, int port, char* answer)
{
    if (!answer)
        return false;
    return query(kind, ip, port, answer, nullptr);
}

bool queryConfigurationParsed(const char* ip, int port, char* const outputs[13])
{
    for (int i = 0; i < 8; ++i)
        if (!outputs[i])
            return false;
    return query(ConfigQuery::Older, ip, port, nullptr, outputs);
}

bool parseOlderConfiguration(const char* answer, char* const outputs[13])
{
    const std::string text = answer ? answer : "";
    if (text.size() < 7)
        return false;
    const std::string body = text.substr(7);
    size_t at = 0;
    // Server IP first, then terminal IP: arguments 4, 3, 5, 6, 7, 8, 9.
    for (int i : {1, 0, 2, 3, 4, 5, 6})
        if (!readField(body, at, outputs[i], true))
            return false;
    outputs[7][0] = body[at++];
    outputs[7][1] = '\0';
    for (int i = 8; i < 13; ++i) {
        if (at >= body.size()) {
            for (int rest = i; rest < 13; ++rest)
                if (outputs[rest])
                    outputs[rest][0] = '\0';
            break;
        }
        if (!readField(body, at, outputs[i], i < 12))
            return false;
    }
    return true;
}

std::string maskPassword(const std::string& text)
{
    size_t marker = text.find("#rconfig2");
    size_t at = marker == std::string::npos ? std::string::npos : marker + 9;
    if (marker == std::string::npos) {
        marker = text.find("#config2");
        at = marker == std::string::npos ? std::string::npos : marker + 8;
    }
    if (at == std::string::npos)
        return text;
    std::string masked = text;
    auto hide = [&masked](size_t from, size_t to) {
        masked.replace(from, to - from, to - from, '*');
    };
    // The password is the 19th field, and the last one; a terminal's answer may carry
    // fewer fields or more, so both are hidden.
    size_t lastStart = at, lastEnd = at;
    for (int field = 0; at < masked.size(); ++field) {
        const unsigned char length = static_cast<unsigned char>(masked[at]);
        if (length < 0x30) {
            // Not a field any more: nothing after this point is shown.
            hide(at, masked.size());
            return masked;
        }
        const size_t end = std::min(masked.size(), at + 1 + (length - 0x30));
        if (field == 18)
            hide(at + 1, end);
        lastStart = at + 1;
        lastEnd = end;
        at = end;
    }
    if (lastEnd > lastStart)
        hide(lastStart, lastEnd);
    return masked;
}

} // namespace zuvlink
