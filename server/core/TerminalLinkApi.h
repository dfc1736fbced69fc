#pragma once

#include <QString>
#include <cstdint>

// Names one terminal across the library interface (8 bytes, as the library lays it out).
struct TerminalAddress
{
    uint32_t ip;       // IPv4, network byte order
    uint16_t port;     // host byte order
    uint16_t reserved; // never read or written by the library
};
static_assert(sizeof(TerminalAddress) == 8, "TerminalAddress must be 8 bytes");

// Process-wide table of the zuvLorvo functions, resolved by name before main runs, one
// entry per name. A null entry means the name could not be resolved, or that nothing here
// calls it (those entries stay null whatever the library exports); callers never call
// through a null entry.
struct TerminalLinkApi
{
    using BInitializeFn = int (*)(void* windowHandle);
    using BTerminateFn = int (*)();
    using VGetMsgWinReceiveDataZRFn = int* (*)(int* out);
    using BConnectFn = int (*)(TerminalAddress* out);
    using BDisconnectFn = int (*)(TerminalAddress* out);
    using BReceiveBarcodeFn = int (*)(TerminalAddress* out, char* code);
    using BSendProdNotFoundFn = int (*)(TerminalAddress* to);
    using BSendProdPriceZR40KFn = int (*)(TerminalAddress* to, const char* line1,
                                          const char* line2);
    using InetNtoAFn = char* (*)(uint32_t address, char* out);
    using InetAddrFn = uint32_t (*)(const char* ipText);
    using GetConfigurationFn = int (*)(const char* ipText, int port, char* out);
    using BSendPriceNewFn = int (*)(TerminalAddress* to, const char* line1, const char* line2,
                                    const char* line3, const char* line4);
    using SendConfigurationNewFn = int (*)(const char* ipText, int port, const char* a3,
                                           const char* a4, const char* a5, const char* a6,
                                           const char* a7, const char* a8, const char* a9,
                                           const char* a10, const char* a11, const char* a12,
                                           const char* a13, const char* a14, const char* a15,
                                           const char* a16, bool a17, bool a18, const char* a19,
                                           const char* a20, const char* a21);
    using GetZuvVersionFn = int (*)(const char* ipText, int port, char* out);
    using GetMacAddressFn = int (*)(const char* ipText, int port, char* out);
    using SetZuvVersionFn = int (*)(const char* ipText, int port, const char* version);
    using TestZuv4700NewVersionFn = int (*)(const char* ipText, int port, char* out);

    BInitializeFn bInitialize = nullptr;
    BTerminateFn bTerminate = nullptr;
    VGetMsgWinReceiveDataZRFn vGetMsgWinReceiveDataZR = nullptr;
    BConnectFn bConnect = nullptr;
    BDisconnectFn bDisconnect = nullptr;
    BReceiveBarcodeFn bReceiveBarcode = nullptr;
    BSendProdNotFoundFn bSendProdNotFound = nullptr;
    BSendProdPriceZR40KFn bSendProdPriceZR40K = nullptr;
    InetNtoAFn Inet_NtoA = nullptr;
    InetAddrFn Inet_Addr = nullptr;
    void* bShowWindow = nullptr;       // not called: always null
    void* SendConfiguration = nullptr; // not called: always null
    GetConfigurationFn GetConfiguration = nullptr;
    void* GetConfigurationNew = nullptr; // not called: always null
    void* SendPrice = nullptr;           // not called: always null
    void* CloseTerminal = nullptr;       // not called: always null
    BSendPriceNewFn bSendPriceNew = nullptr;
    SendConfigurationNewFn SendConfigurationNew = nullptr;
    void* test = nullptr; // not called: always null
    GetZuvVersionFn GetZuvVersion = nullptr;
    GetMacAddressFn GetMacAddress = nullptr;
    SetZuvVersionFn SetZuvVersion = nullptr;
    TestZuv4700NewVersionFn TestZuv4700NewVersion = nullptr;

    // The table filled at program start.
    static const TerminalLinkApi& instance();

    // Resolves the 23 names in "libraryName" (platform prefix and suffix are added).
    static TerminalLinkApi resolve(const QString& libraryName);

    // The names in resolution order; the called ones are stored, the others dropped.
    static const char* const names[23];
};
