/*
 * Loads the terminal library during static initialisation and turns its exported names into a
 * table of typed function pointers. resolve() looks up the whole name list first, then stores the
 * entries the program calls by their position in that list. A missing library or name raises no
 * error here; it only leaves null entries, which callers must check for.
 */
#include "TerminalLinkApi.h"

#include <QLibrary>

// Positions matter: resolve() picks addresses by index, so inserting or reordering a name means
// renumbering the found[] uses there.
const char* const TerminalLinkApi::names[23] = {"bInitialize",
                                                "bTerminate",
                                                "vGetMsgWinReceiveDataZR",
                                                "bConnect",
                                                "bDisconnect",
                                                "bReceiveBarcode",
                                                "bSendProdNotFound",
                                                "bSendProdPriceZR40K",
                                                "Inet_NtoA",
                                                "Inet_Addr",
                                                "bShowWindow",
                                                "SendConfiguration",
                                                "GetConfiguration",
                                                "GetConfigurationNew",
                                                "SendPrice",
                                                "CloseTerminal",
                                                "bSendPriceNew",
                                                "SendConfigurationNew",
                                                "test",
                                                "GetZuvVersion",
                                                "GetMacAddress",
                                                "SetZuvVersion",
                                                "TestZuv4700NewVersion"};

namespace {

// Fn is deduced from the table entry, so the cast takes on whatever signature the header declares.
// Nothing compares it with the library: a wrong parameter list compiles and then breaks at the
// call.
template <typename Fn> void keep(Fn& entry, QFunctionPointer address)
{
    entry = reinterpret_cast<Fn>(address);
}

} // namespace

TerminalLinkApi TerminalLinkApi::resolve(const QString& libraryName)
{
    TerminalLinkApi api;
    QFunctionPointer found[23];
    for (int i = 0; i < 23; ++i)
        found[i] = QLibrary::resolve(libraryName, names[i]);

    // Each index must match its name: found[12] is GetConfiguration, while 13 to 15 are skipped
    // and bSendPriceNew follows at 16. Of the 23 addresses, 17 are stored.
    keep(api.bInitialize, found[0]);
    keep(api.bTerminate, found[1]);
    keep(api.vGetMsgWinReceiveDataZR, found[2]);
    keep(api.bConnect, found[3]);
    keep(api.bDisconnect, found[4]);
    keep(api.bReceiveBarcode, found[5]);
    keep(api.bSendProdNotFound, found[6]);
    keep(api.bSendProdPriceZR40K, found[7]);
    keep(api.Inet_NtoA, found[8]);
    keep(api.Inet_Addr, found[9]);
    // bShowWindow, SendConfiguration, GetConfigurationNew, SendPrice, CloseTerminal and test
    // are resolved as well, but nothing calls them: their entries stay null.
    keep(api.GetConfiguration, found[12]);
    keep(api.bSendPriceNew, found[16]);
    keep(api.SendConfigurationNew, found[17]);
    keep(api.GetZuvVersion, found[19]);
    keep(api.GetMacAddress, found[20]);
    keep(api.SetZuvVersion, found[21]);
    keep(api.TestZuv4700NewVersion, found[22]);
    return api;
}

namespace {
// Filled by static initialisation, before main and its presence check run.
const TerminalLinkApi linkApi = TerminalLinkApi::resolve(QStringLiteral("zuvLorvo"));
} // namespace

// Static initialisers in other source files may run before linkApi is filled and would then see
// only null entries, so the table should be used from main onwards.
const TerminalLinkApi& TerminalLinkApi::instance()
{
    return linkApi;
}
