/*
 * Declares the calls through which a host program starts the link, sends to terminals and polls
 * for their events. The host first calls bInitialize, then vGetMsgWinReceiveDataZR to switch on
 * event queueing and learn the window message that announces events, and then fetches them one at
 * a time. Calls that take an output buffer are given no size, so the caller must provide the full
 * length the library writes.
 */
#pragma once

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

// The exported C interface of the terminal link library (23 functions, bound by name).
#define ZUV_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Names one terminal across the interface: 8 bytes.
struct TerminalAddress
{
    uint32_t ip;       // IPv4, network byte order
    uint16_t port;     // host byte order
    uint16_t reserved; // never read or written by the library
};

// Returns 0 when a socket or wake descriptor cannot be opened, after which it may be called again.
// Once started, further calls return 1 and ignore their window handle.
ZUV_EXPORT int bInitialize(void* windowHandle);
// Closes the connections without queueing disconnects for them and returns 1.
ZUV_EXPORT int bTerminate(void);
ZUV_EXPORT int SendPrice(const char* ip, int port, char* line1, char* line2);
ZUV_EXPORT int SendConfiguration(const char* ip, int port, const char* terminalIp,
                                 const char* serverIp, const char* netmask, const char* line1,
                                 const char* line2, const char* line3, const char* line4,
                                 const char* displayTime);
ZUV_EXPORT int GetConfiguration(const char* ip, int port, char* answer);
ZUV_EXPORT int bShowWindow(void);
ZUV_EXPORT int* vGetMsgWinReceiveDataZR(int* out);
// Returns 1 with one barcode and its sender, or 0 with both outputs untouched.
ZUV_EXPORT int bReceiveBarcode(struct TerminalAddress* out, char* code);
ZUV_EXPORT int bSendProdPriceZR40K(struct TerminalAddress* to, char* line1, char* line2);
ZUV_EXPORT int bSendProdNotFound(struct TerminalAddress* to);
ZUV_EXPORT int bConnect(struct TerminalAddress* out);
// Each call takes one entry, so after a notification it should be repeated until it returns 0.
ZUV_EXPORT int bDisconnect(struct TerminalAddress* out);
ZUV_EXPORT char* Inet_NtoA(uint32_t address, char* out);
// Null or malformed text gives 0xFFFFFFFF, the same value as 255.255.255.255.
ZUV_EXPORT uint32_t Inet_Addr(const char* ipText);
ZUV_EXPORT int CloseTerminal(struct TerminalAddress* which);
ZUV_EXPORT int SendConfigurationNew(const char* ip, int port, const char* terminalIp,
                                    const char* serverIp, const char* netmask, const char* line1,
                                    const char* line2, const char* line3, const char* line4,
                                    const char* displayTime, const char* gateway, const char* line5,
                                    const char* line6, const char* line7, const char* line8,
                                    const char* contrast, bool quiet, bool wifi, const char* ssid,
                                    const char* security, const char* password);
ZUV_EXPORT int GetConfigurationNew(const char* ip, int port, char* terminalIp, char* serverIp,
                                   char* netmask, char* line1, char* line2, char* line3,
                                   char* line4, char* displayTime, char* gateway, char* line5,
                                   char* line6, char* line7, char* line8);
ZUV_EXPORT int bSendPriceNew(struct TerminalAddress* to, char* line1, char* line2, char* line3,
                             char* line4);
ZUV_EXPORT uint32_t GetVersion(void);
ZUV_EXPORT int GetMacAddress(const char* ip, int port, char* out);
ZUV_EXPORT int SetZuvVersion(const char* ip, int port, const char* version);
ZUV_EXPORT int TestZuv4700NewVersion(const char* ip, int port, char* answer);
ZUV_EXPORT int GetZuvVersion(const char* ip, int port, char* out);

#ifdef __cplusplus
}
#endif
