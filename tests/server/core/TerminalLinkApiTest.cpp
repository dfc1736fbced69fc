// The binding of the link library's names: their order, which entries are kept, and a
// library that is not there.

#include "TerminalLinkApi.h"
#include "TestMain.h"

#include <QLibrary>
#include <QTest>

#include <map>
#include <string>

namespace {

// Every entry of the table by name, as an address or null.
std::map<std::string, const void*> entries(const TerminalLinkApi& api)
{
    // Function pointers of different signatures cannot share one map value type, so each is cast
    // to a plain address. The entries listed without this call already convert to const void* by
    // themselves, and they are the same six that the rows below expect to be null.
    auto address = [](auto entry) { return reinterpret_cast<const void*>(entry); };
    return {{"bInitialize", address(api.bInitialize)},
            {"bTerminate", address(api.bTerminate)},
            {"vGetMsgWinReceiveDataZR", address(api.vGetMsgWinReceiveDataZR)},
            {"bConnect", address(api.bConnect)},
            {"bDisconnect", address(api.bDisconnect)},
            {"bReceiveBarcode", address(api.bReceiveBarcode)},
            {"bSendProdNotFound", address(api.bSendProdNotFound)},
            {"bSendProdPriceZR40K", address(api.bSendProdPriceZR40K)},
            {"Inet_NtoA", address(api.Inet_NtoA)},
            {"Inet_Addr", address(api.Inet_Addr)},
            {"bShowWindow", api.bShowWindow},
            {"SendConfiguration", api.SendConfiguration},
            {"GetConfiguration", address(api.GetConfiguration)},
            {"GetConfigurationNew", api.GetConfigurationNew},
            {"SendPrice", api.SendPrice},
            {"CloseTerminal", api.CloseTerminal},
            {"bSendPriceNew", address(api.bSendPriceNew)},
            {"SendConfigurationNew", address(api.SendConfigurationNew)},
            {"test", api.test},
            {"GetZuvVersion", address(api.GetZuvVersion)},
            {"GetMacAddress", address(api.GetMacAddress)},
            {"SetZuvVersion", address(api.SetZuvVersion)},
            {"TestZuv4700NewVersion", address(api.TestZuv4700NewVersion)}};
}

} // namespace

// The table-driven test runs once per name against a library that loads, the last one against a
// library that does not. Both read the result through entries(), so a new name has to be added
// there, to the rows and to the count of 23.
class TerminalLinkApiTest : public QObject
{
    Q_OBJECT

private slots:
    void namesInOrderAndKeptEntries_data();
    void namesInOrderAndKeptEntries();
    void missingLibraryLeavesEveryEntryNull();
};

void TerminalLinkApiTest::namesInOrderAndKeptEntries_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("kept");
    // The order of the rows is part of the check, because a row's place becomes its index into
    // TerminalLinkApi::names.
    const struct
    {
        const char* name;
        bool kept;
    } rows[] = {{"bInitialize", true},
                {"bTerminate", true},
                {"vGetMsgWinReceiveDataZR", true},
                {"bConnect", true},
                {"bDisconnect", true},
                {"bReceiveBarcode", true},
                {"bSendProdNotFound", true},
                {"bSendProdPriceZR40K", true},
                {"Inet_NtoA", true},
                {"Inet_Addr", true},
                {"bShowWindow", false},
                {"SendConfiguration", false},
                {"GetConfiguration", true},
                {"GetConfigurationNew", false},
                {"SendPrice", false},
                {"CloseTerminal", false},
                {"bSendPriceNew", true},
                {"SendConfigurationNew", true},
                {"test", false},
                {"GetZuvVersion", true},
                {"GetMacAddress", true},
                {"SetZuvVersion", true},
                {"TestZuv4700NewVersion", true}};
    int index = 0;
    for (const auto& row : rows) {
        // The tag counts from 1 and the index from 0: bShowWindow runs as "11 bShowWindow" with
        // index 10. Qt Test turns the plain C string into the QString the column was declared
        // with.
        QTest::addRow("%d %s", index + 1, row.name) << index << row.name << row.kept;
        ++index;
    }
}

void TerminalLinkApiTest::namesInOrderAndKeptEntries()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(bool, kept);
    QCOMPARE(QString::fromLatin1(TerminalLinkApi::names[index]), name);
    // The stand-in exports all 23 names (and GetVersion, never resolved).
    const TerminalLinkApi api = TerminalLinkApi::resolve(QStringLiteral("zuvStandIn"));
    const auto all = entries(api);
    // The map drops a repeated key, so a name entered twice in entries() would leave fewer than 23
    // and fail here.
    QCOMPARE(int(all.size()), 23);
    const auto entry = all.find(name.toStdString());
    // A failed check returns from the test, so the end iterator is not dereferenced below.
    QVERIFY(entry != all.end());
    // A kept entry is the library's own function of that name, not merely some function.
    const auto own = QLibrary::resolve(QStringLiteral("zuvStandIn"), name.toLatin1().constData());
    // Without this check a kept entry could pass by comparing null with null. For an entry that is
    // not kept, it shows that the library does export the name and the null is resolve()'s doing.
    QVERIFY(own);
    QCOMPARE(entry->second, kept ? reinterpret_cast<const void*>(own) : nullptr);
}

void TerminalLinkApiTest::missingLibraryLeavesEveryEntryNull()
{
    // resolve() still has to return a usable object here, with its entries null.
    const TerminalLinkApi api = TerminalLinkApi::resolve(QStringLiteral("zuvNoSuchLibrary"));
    for (const auto& entry : entries(api))
        QVERIFY2(!entry.second, entry.first.c_str());
}

ZUV_TEST_MAIN(TerminalLinkApiTest)
#include "TerminalLinkApiTest.moc"
