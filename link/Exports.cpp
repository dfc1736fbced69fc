/*
 * Maps the C interface onto the server's slots, message functions and event queues. Calls that
 * address a terminal turn its IP and port into a slot or pass them to the message functions, while
 * bReceiveBarcode, bConnect and bDisconnect hand the host one waiting event per call and return 0
 * when there is none. A connect or barcode is held back while an older disconnect for the same
 * slot or address is still queued, so the host must keep taking disconnects to see the rest. Where
 * several locks are needed, the order is slot, connectMutex, disconnectMutex.
 */
#include "Exports.h"

#include "LinkServer.h"
#include "Messages.h"
#include "platform/OsVersion.h"

#include <cstring>

using namespace zuvlink;

namespace {

// The record's address as dotted text, for the slot lookup.
struct AddressText
{
    char text[kIpSize];
    explicit AddressText(const TerminalAddress& address)
    {
        addressToText(address.ip, text, sizeof text);
    }
};

void fillAddress(TerminalAddress* out, const TerminalSlot& slot)
{
    out->ip = textToAddress(slot.ip);
    out->port = static_cast<uint16_t>(slot.port);
}

void fillAddress(TerminalAddress* out, const EventRecord& record)
{
    out->ip = record.address;
    out->port = static_cast<uint16_t>(record.port);
}

// A barcode tells the host of its connection, but not before the end of an older one in the
// slot or from the same address and port has been taken. Slot lock held.
bool tellHost(int index, const TerminalSlot& slot)
{
    // endStillQueued takes disconnectMutex inside this lock, the same order as when a connection
    // ends; reversing it in one place could deadlock.
    std::lock_guard<std::mutex> lock(server.connectMutex);
    if (endStillQueued(index, {textToAddress(slot.ip), slot.port}))
        return false;
    // Marks this generation as known to the host, which is what makes its later drop queue a
    // disconnect. A connect still pending stays queued and is reported by bConnect as well.
    announce(index, slot.generation);
    return true;
}

} // namespace

extern "C" {

int bInitialize(void* windowHandle)
{
    return initialize(windowHandle);
}

int bTerminate(void)
{
    return terminate();
}

int SendPrice(const char* ip, int port, char* line1, char* line2)
{
    return sendTwoLinePrice(ip, port, line1, line2) ? 1 : 0;
}

int SendConfiguration(const char* ip, int port, const char* terminalIp, const char* serverIp,
                      const char* netmask, const char* line1, const char* line2, const char* line3,
                      const char* line4, const char* displayTime)
{
    // The settings that the shorter call lacks go out as empty strings and false.
    return SendConfigurationNew(ip, port, terminalIp, serverIp, netmask, line1, line2, line3, line4,
                                displayTime, "", "", "", "", "", "", false, false, "", "", "");
}

int GetConfiguration(const char* ip, int port, char* answer)
{
    return queryConfiguration(ConfigQuery::ByVersion, ip, port, answer) ? 1 : 0;
}

int bShowWindow(void)
{
    return 1;
}

int* vGetMsgWinReceiveDataZR(int* out)
{
    // Connects and disconnects are queued only once this flag is set, and it is set even when out
    // is null. Connections that finish their handshake earlier are not reported by bConnect
    // afterwards.
    server.eventsEnabled = true;
    if (out)
        *out = static_cast<int>(server.msgWinReceiveData);
    return out;
}

int bReceiveBarcode(TerminalAddress* out, char* code)
{
    if (!out || !code)
        return 0;
    // Slots are searched from 0 upwards, so with several barcodes waiting the lowest slot wins,
    // not the oldest scan.
    for (int i = 0; i < kSlotCount; ++i) {
        TerminalSlot& slot = server.slots[i];
        std::lock_guard<std::mutex> lock(slot.lock);
        // A barcode that is held back stays in its slot for a later call, and the search goes on
        // with the next slot.
        if (slot.code[0] == '\0' || !tellHost(i, slot))
            continue;
        fillAddress(out, slot);
        copyText(code, kCodeSize, slot.code);
        // Cleared under the same slot lock that covered the copy, so a barcode is delivered once
        // and one stored afterwards is not lost.
        slot.code[0] = '\0';
        return 1;
    }
    return 0;
}

int bSendProdPriceZR40K(TerminalAddress* to, char* line1, char* line2)
{
    if (!to)
        return 0;
    const AddressText ip(*to);
    return sendTwoLinePrice(ip.text, to->port, line1, line2) ? 1 : 0;
}

int bSendProdNotFound(TerminalAddress* to)
{
    if (!to)
        return 0;
    const AddressText ip(*to);
    return sendNotFound(ip.text, to->port) ? 1 : 0;
}

int bConnect(TerminalAddress* out)
{
    if (!out)
        return 0;
    std::lock_guard<std::mutex> lock(server.connectMutex);
    for (auto pending = server.pendingConnects.begin(); pending != server.pendingConnects.end();
         ++pending) {
        // Only this connect is passed over; later entries can still be delivered.
        if (endStillQueued(pending->first, pending->second.peer))
            continue;
        fillAddress(out, pending->second.peer);
        announce(pending->first, pending->second.generation);
        // erase invalidates the iterator, which is why the function returns straight away instead
        // of continuing the loop.
        server.pendingConnects.erase(pending);
        return 1;
    }
    return 0;
}

int bDisconnect(TerminalAddress* out)
{
    if (!out)
        return 0;
    std::lock_guard<std::mutex> lock(server.disconnectMutex);
    if (server.pendingDisconnects.empty())
        return 0;
    fillAddress(out, server.pendingDisconnects.front().peer);
    // Oldest first. Removing the entry is what releases connects and barcodes held back by it.
    server.pendingDisconnects.pop_front();
    return 1;
}

char* Inet_NtoA(uint32_t address, char* out)
{
    if (out)
        addressToText(address, out, kIpSize);
    return out;
}

uint32_t Inet_Addr(const char* ipText)
{
    return textToAddress(ipText);
}

int CloseTerminal(TerminalAddress* which)
{
    if (!which)
        return 0;
    const AddressText ip(*which);
    // The returned object keeps the slot locked until the function ends, as dropSlotLocked
    // requires.
    LockedSlot slot = lockSlot(ip.text, which->port);
    if (!slot)
        return 0;
    dropSlotLocked(slot.index);
    return 1;
}

int SendConfigurationNew(const char* ip, int port, const char* terminalIp, const char* serverIp,
                         const char* netmask, const char* line1, const char* line2,
                         const char* line3, const char* line4, const char* displayTime,
                         const char* gateway, const char* line5, const char* line6,
                         const char* line7, const char* line8, const char* contrast, bool quiet,
                         bool wifi, const char* ssid, const char* security, const char* password)
{
    // The values are matched to the members by position, so this order must follow the declaration
    // of ConfigurationValues.
    const ConfigurationValues values{
        terminalIp,  serverIp, netmask,  {line1, line2, line3, line4, line5, line6, line7, line8},
        displayTime, gateway,  contrast, quiet,
        wifi,        ssid,     security, password};
    return sendConfigurationMessage(ip, port, values) ? 1 : 0;
}

int GetConfigurationNew(const char* ip, int port, char* terminalIp, char* serverIp, char* netmask,
                        char* line1, char* line2, char* line3, char* line4, char* displayTime,
                        char* gateway, char* line5, char* line6, char* line7, char* line8)
{
    // The position gives the meaning: line1 to line4 are entries 3 to 6, but line5 to line8 are
    // entries 9 to 12, after the display time and gateway.
    char* const outputs[13] = {terminalIp,  serverIp, netmask, line1, line2, line3, line4,
                               displayTime, gateway,  line5,   line6, line7, line8};
    return queryConfigurationParsed(ip, port, outputs) ? 1 : 0;
}

int bSendPriceNew(TerminalAddress* to, char* line1, char* line2, char* line3, char* line4)
{
    if (!to)
        return 0;
    const AddressText ip(*to);
    return sendFourLinePrice(ip.text, to->port, line1, line2, line3, line4) ? 1 : 0;
}

uint32_t GetVersion(void)
{
    return osVersionWord();
}

int GetMacAddress(const char* ip, int port, char* out)
{
    LockedSlot slot = lockSlot(ip, port);
    if (!slot || !out)
        return 0;
    // Clears kVersionSize bytes although a MAC is copied, so the caller's buffer must have room
    // for that many.
    std::memset(out, 0, kVersionSize);
    copyText(out, kMacSize, slot->mac);
    return 1;
}

int SetZuvVersion(const char* ip, int port, const char* version)
{
    LockedSlot slot = lockSlot(ip, port);
    if (!slot || !version)
        return 0;
    // Changes only the text kept in the slot and sends nothing to the terminal; the next
    // connection placed in the slot starts with it blank.
    copyText(slot->version, kVersionSize, version);
    return 1;
}

int TestZuv4700NewVersion(const char* ip, int port, char* answer)
{
    return queryConfiguration(ConfigQuery::Newer, ip, port, answer) ? 1 : 0;
}

int GetZuvVersion(const char* ip, int port, char* out)
{
    LockedSlot slot = lockSlot(ip, port);
    if (!slot || !out)
        return 0;
    std::memset(out, 0, kVersionSize);
    copyText(out, kVersionSize, slot->version);
    return 1;
}

} // extern "C"
