// The price-query road end to end: the controller over the real link library, with
// fake terminals on loopback.

#include "Database.h"
#include "FakeTerminal.h"
#include "Terminal.h"
#include "TerminalLinkApi.h"
#include "TestMain.h"
#include "TestSockets.h"
#include "ZuvController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using zuvtest::FakeTerminal;

namespace {

// The library's notices to its host window, which it copies to a local socket named in
// ZUV_LINK_WATCH when that is set before it starts: a notice follows every connect,
// disconnect and barcode it queues.
class LibraryNotices
{
public:
    explicit LibraryNotices(const QString& path) : path(path.toStdString())
    {
        socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        this->path.copy(address.sun_path, sizeof address.sun_path - 1);
        unlink(this->path.c_str());
        if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            qputenv("ZUV_LINK_WATCH", path.toLocal8Bit());
    }
    ~LibraryNotices()
    {
        ::close(socket);
        unlink(path.c_str());
    }
    // Waits for the next notice; false after the timeout.
    bool next(int timeoutMs)
    {
        pollfd p{socket, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1)
            return false;
        char buffer[4096];
        return recv(socket, buffer, sizeof buffer, 0) > 0;
    }
    void drain()
    {
        for (int i = 0; i < 10000 && next(0); ++i) {
        }
    }

private:
    std::string path;
    int socket = -1;
};

// What the server sent apart from its keep-alive probes, which come every 10 s.
std::string withoutProbes(std::string received)
{
    const std::string probe = "#live?";
    for (size_t at = received.find(probe); at != std::string::npos; at = received.find(probe))
        received.erase(at, probe.size());
    return received;
}

} // namespace

class ZuvControllerEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void catalogueCodeGetsFourLinesAndIsStored();
    void unknownCodeGetsNotFound();
    void scaleBarcodeGetsScaleLines();
    void olderGenerationGetsTwoLines();
    void probedOlderGenerationGetsFourLines();
    void configurationIsReadAndPushed();
    void newTerminalScanningAtOnceStallsNoOne();
    void busyTerminalsLeaveTheOthersServed();
    void connectionClosedBeforeTheTickMakesNoTerminal();
    void terminalBackFromItsOldPortIsConnected_data();
    void terminalBackFromItsOldPortIsConnected();
    void terminalEndIsRecordedPromptlyUnderChurn();

private:
    Terminal* connectFake(FakeTerminal& fake);
    bool scanAndWait(FakeTerminal& fake, const std::string& code, const std::string& answer);
    Terminal* storedRecord(const QString& ip);
    std::unique_ptr<FakeTerminal> connectFrom(const std::string& localIp);

    std::unique_ptr<LibraryNotices> notices;
    std::unique_ptr<Database> catalogue;
    std::unique_ptr<ZuvController> controller;
    std::unique_ptr<FakeTerminal> fake;
};

void ZuvControllerEndToEndTest::initTestCase()
{
    QVERIFY2(TerminalLinkApi::instance().bInitialize, "the link library must be beside the test");
    notices = std::make_unique<LibraryNotices>(QDir::current().filePath("notices.sock"));
    catalogue = std::make_unique<Database>();
    QVERIFY(catalogue->initDb());
    QVERIFY(catalogue->insertProduct(0, "789", "Arroz tipo 1", "12,50", "11,00", "0", 0, 0) != -1);
    QVERIFY(catalogue->insertProduct(0, "12345", "Queijo", "20,00", "18,00", "0", 0, 0) != -1);
    controller = std::make_unique<ZuvController>();
    QVERIFY(controller->init(WId(0)));
    controller->start();
}

void ZuvControllerEndToEndTest::cleanup()
{
    if (!fake)
        return;
    // Let the controller see the terminal go before the next one comes from the same address.
    QSignalSpy disconnected(controller.get(), &ZuvController::terminalDesconectado);
    fake->close();
    disconnected.wait(5000);
    fake.reset();
}

void ZuvControllerEndToEndTest::cleanupTestCase()
{
    controller.reset();
}

Terminal* ZuvControllerEndToEndTest::connectFake(FakeTerminal& terminal)
{
    QSignalSpy connected(controller.get(), &ZuvController::terminalConectado);
    if (!terminal.connect())
        return nullptr;
    // One tick, the 3000 ms wait, for the older generation its probe (up to ten checks a
    // second apart), and room for a loaded machine.
    if (!connected.wait(40000))
        return nullptr;
    return connected.first().first().value<Terminal*>();
}

bool ZuvControllerEndToEndTest::scanAndWait(FakeTerminal& terminal, const std::string& code,
                                            const std::string& answer)
{
    terminal.clearReceived();
    if (!terminal.scan(code))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (terminal.received().find(answer) == std::string::npos && clock.elapsed() < 5000)
        QTest::qWait(10);
    return terminal.received().find(answer) != std::string::npos;
}

Terminal* ZuvControllerEndToEndTest::storedRecord(const QString& ip)
{
    controller->waitForStores();
    for (Terminal* terminal : catalogue->getTerminais()) {
        if (terminal->ip == ip)
            return terminal;
    }
    return nullptr;
}

void ZuvControllerEndToEndTest::catalogueCodeGetsFourLinesAndIsStored()
{
    fake = std::make_unique<FakeTerminal>();
    Terminal* terminal = connectFake(*fake);
    QVERIFY(terminal);
    QCOMPARE(terminal->ip, QString("127.0.0.1"));
    QCOMPARE(terminal->port, QString::number(fake->localPort()));
    QCOMPARE(terminal->mac, QString("0:0:0:0:0:0")); // no ARP on loopback
    QCOMPARE(terminal->versao, QString("zuv5000"));
    QCOMPARE(terminal->versao_firmware, QString("1.0.0"));

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(scanAndWait(*fake, "789", "#Arroz tipo 1|11,00|12,50"));
    QCOMPARE(withoutProbes(fake->received()), std::string("#Arroz tipo 1|11,00|12,50"));

    Terminal* row = storedRecord("127.0.0.1");
    QVERIFY(row);
    QCOMPARE(row->ultimo_codigo_consultado, QString("789"));
    QVERIFY(row->ultima_consulta >= before);
    QVERIFY(!row->desconectado);
    QCOMPARE(row->port, terminal->port);
}

void ZuvControllerEndToEndTest::unknownCodeGetsNotFound()
{
    fake = std::make_unique<FakeTerminal>();
    QVERIFY(connectFake(*fake));
    QVERIFY(scanAndWait(*fake, "55555", "#nfound"));
    QCOMPARE(withoutProbes(fake->received()), std::string("#nfound"));
}

void ZuvControllerEndToEndTest::scaleBarcodeGetsScaleLines()
{
    fake = std::make_unique<FakeTerminal>();
    QVERIFY(connectFake(*fake));
    // Flag 2, product 012345, 1500 g, check digit: 1,5 kg at 20,00.
    QVERIFY(scanAndWait(*fake, "2012345015007", "#Queijo|30,00"));
    QCOMPARE(withoutProbes(fake->received()), std::string("#Queijo|30,00"));
}

void ZuvControllerEndToEndTest::olderGenerationGetsTwoLines()
{
    fake = std::make_unique<FakeTerminal>();
    fake->setVersion("zuv4700|2.0");
    // It answers the newer query in its own older form: the probe finds no "config2".
    fake->setConfig2Answer(
        FakeTerminal::configAnswer({"10.0.0.1", "10.0.0.2", "255.0.0.0", "a", "b", "c", "d"}, '5'));
    Terminal* terminal = connectFake(*fake);
    QVERIFY(terminal);
    QCOMPARE(terminal->versao, QString("zuv4700"));
    QVERIFY(scanAndWait(*fake, "789", "#Arroz tipo 1|11,00"));
    QTest::qWait(200);
    QCOMPARE(withoutProbes(fake->received()), std::string("#Arroz tipo 1|11,00"));
}

void ZuvControllerEndToEndTest::probedOlderGenerationGetsFourLines()
{
    fake = std::make_unique<FakeTerminal>();
    fake->setVersion("zuv4700|2.0");
    Terminal* terminal = connectFake(*fake);
    QVERIFY(terminal);
    QCOMPARE(terminal->versao, QString("zuv4701"));
    QCOMPARE(storedRecord("127.0.0.1")->versao, QString("zuv4701"));
    QVERIFY(scanAndWait(*fake, "789", "#Arroz tipo 1|11,00|12,50"));
}

void ZuvControllerEndToEndTest::configurationIsReadAndPushed()
{
    std::vector<std::string> values;
    QStringList expected;
    for (int i = 0; i < 19; ++i) {
        values.push_back("c" + std::to_string(i));
        expected.append(QString::fromStdString(values.back()));
    }
    fake = std::make_unique<FakeTerminal>();
    fake->setConfig2Answer(FakeTerminal::config2Answer(values));
    QVERIFY(connectFake(*fake));
    const QString ip = QString::fromStdString(fake->localIp());
    QCOMPARE(controller->getConfig(ip, fake->localPort()), expected);

    QStringList configs = {"192.168.0.10",
                           "192.168.0.50",
                           "255.255.255.0",
                           "L1",
                           "",
                           "",
                           "",
                           "5",
                           "192.168.0.1",
                           "",
                           "",
                           "",
                           "",
                           "8",
                           "1",
                           "0",
                           "rede",
                           "4",
                           "pw"};
    fake->clearReceived();
    QVERIFY(controller->pushConfiguration(ip, fake->localPort(), configs));
    QTRY_VERIFY(fake->received().find("#rconfig2") != std::string::npos);
    const std::string sent = fake->received();
    const std::string expectedMessage =
        "#rconfig2" + FakeTerminal::encodeField("192.168.0.50") +
        FakeTerminal::encodeField("192.168.0.10") + FakeTerminal::encodeField("192.168.0.1") +
        FakeTerminal::encodeField("255.255.255.0") + FakeTerminal::encodeField("L1");
    QVERIFY2(sent.rfind(expectedMessage, 0) == 0, sent.c_str());
}

// A connected terminal from another loopback address, so that it is a terminal of its own.
std::unique_ptr<FakeTerminal> ZuvControllerEndToEndTest::connectFrom(const std::string& localIp)
{
    auto terminal = std::make_unique<FakeTerminal>();
    terminal->setLocalAddress(localIp);
    return terminal;
}

void ZuvControllerEndToEndTest::newTerminalScanningAtOnceStallsNoOne()
{
    fake = std::make_unique<FakeTerminal>();
    QVERIFY(connectFake(*fake));
    // An older-generation newcomer whose generation probe gets no answer: its connect takes
    // the 3000 ms wait and the library's ten checks.
    std::unique_ptr<FakeTerminal> newcomer = connectFrom("127.0.0.2");
    newcomer->setVersion("zuv4700|2.0");
    newcomer->setConfig2Answer("");
    QVERIFY(newcomer->connect());
    QVERIFY(newcomer->scan("789"));
    QTest::qWait(1100); // the next tick has taken the newcomer's code

    QElapsedTimer clock;
    clock.start();
    QVERIFY(scanAndWait(*fake, "12345", "#Queijo"));
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    // The newcomer still gets its answer, in its own generation's form.
    QElapsedTimer waited;
    waited.start();
    while (newcomer->count("#Arroz tipo 1|11,00") == 0 && waited.elapsed() < 25000)
        QTest::qWait(20);
    QCOMPARE(newcomer->count("#Arroz tipo 1|11,00"), 1);
    QCOMPARE(newcomer->count("12,50"), 0);
}

void ZuvControllerEndToEndTest::busyTerminalsLeaveTheOthersServed()
{
    // Two terminals scan again the moment they are answered, from the lowest slots.
    std::vector<std::unique_ptr<FakeTerminal>> busy;
    for (const char* ip : {"127.0.0.3", "127.0.0.4"}) {
        busy.push_back(connectFrom(ip));
        busy.back()->setRescanOnAnswer("789");
        QVERIFY(connectFake(*busy.back()));
    }
    std::vector<std::unique_ptr<FakeTerminal>> others;
    for (int i = 0; i < 5; ++i) {
        others.push_back(connectFrom("127.0.1." + std::to_string(i + 1)));
        QVERIFY(connectFake(*others.back()));
    }
    for (auto& terminal : busy)
        QVERIFY(terminal->scan("789"));
    // Five rounds, a scan of each of the others every 2 s; each answered within two ticks.
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        for (auto& terminal : others) {
            terminal->clearReceived();
            QVERIFY(terminal->sendRaw("#12345"));
        }
        auto answered = [&] {
            for (auto& terminal : others) {
                if (terminal->count("#Queijo") == 0)
                    return false;
            }
            return true;
        };
        while (!answered() && clock.elapsed() < 3500)
            QTest::qWait(10);
        QVERIFY2(answered(), qPrintable(QString("round %1").arg(round)));
        QTest::qWait(int(qMax<qint64>(0, 2000 - clock.elapsed())));
    }
    QVERIFY(busy.front()->count("#Arroz") > 5);
}

void ZuvControllerEndToEndTest::connectionClosedBeforeTheTickMakesNoTerminal()
{
    // Either signal would name a record of the brief connection.
    QSignalSpy connected(controller.get(), &ZuvController::terminalConectado);
    QSignalSpy disconnected(controller.get(), &ZuvController::terminalDesconectado);
    auto reported = [](const QSignalSpy& spy) {
        int count = 0;
        for (const QList<QVariant>& signal : spy)
            count += signal.first().value<Terminal*>()->ip == "127.0.0.5" ? 1 : 0;
        return count;
    };
    // Earlier terminals have all been seen going: no notice of theirs is still to come.
    auto allGone = [this] {
        const QList<Terminal*> listed = controller->terminalList();
        return std::none_of(listed.cbegin(), listed.cend(),
                            [](const Terminal* t) { return !t->desconectado; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(allGone(), 30000);
    notices->drain();
    // No tick runs until this test waits for events again: the library has queued the
    // connect (its notice), and then the terminal is gone before any tick takes it.
    std::unique_ptr<FakeTerminal> brief = connectFrom("127.0.0.5");
    QVERIFY(brief->connect());
    QVERIFY(brief->waitReceived("#ok", std::chrono::seconds(10)));
    QVERIFY(notices->next(10000));
    brief->close();
    // The library takes back a connect whose connection ended before the host took it: the
    // host never hears of it either way. A terminal that connects after the close is taken
    // by the same tick or a later one, so once it is in, the brief one's fate is settled.
    std::unique_ptr<FakeTerminal> after = connectFrom("127.0.0.15");
    QVERIFY(connectFake(*after));
    QCOMPARE(reported(connected), 0);
    QCOMPARE(reported(disconnected), 0);

    controller->waitForStores();
    for (Terminal* terminal : controller->terminalList()) {
        QVERIFY2(terminal->ip != "255.255.255.255" && terminal->ip != "0.0.0.0" &&
                     !terminal->ip.isEmpty(),
                 qPrintable(terminal->ip));
        QVERIFY(terminal->ip != "127.0.0.5");
    }
    for (Terminal* row : catalogue->getTerminais()) {
        QVERIFY2(row->ip != "255.255.255.255" && row->ip != "0.0.0.0", qPrintable(row->ip));
        QVERIFY(row->ip != "127.0.0.5");
    }
    QVERIFY(storedRecord("127.0.0.15"));
}

void ZuvControllerEndToEndTest::terminalBackFromItsOldPortIsConnected_data()
{
    QTest::addColumn<bool>("oldEndRecordedFirst");
    QTest::addRow("back at once") << false;
    QTest::addRow("back after its end was recorded") << true;
}

// A terminal that resets (a reboot) and comes back from the same address and port is a
// connected terminal: its old connection's end is not read as the end of the new one.
void ZuvControllerEndToEndTest::terminalBackFromItsOldPortIsConnected()
{
    QFETCH(bool, oldEndRecordedFirst);
    const std::string ip = oldEndRecordedFirst ? "127.0.0.6" : "127.0.0.8";
    fake = connectFrom(ip);
    Terminal* terminal = connectFake(*fake);
    QVERIFY(terminal);
    const uint16_t port = fake->localPort();
    fake->reset();
    if (oldEndRecordedFirst)
        QTRY_VERIFY_WITH_TIMEOUT(terminal->desconectado, 5000);
    QSignalSpy connected(controller.get(), &ZuvController::terminalConectado);
    QVERIFY(fake->connect("127.0.0.1", FakeTerminal::kServerPort, port));
    QVERIFY(connected.wait(15000));
    QCOMPARE(connected.first().first().value<Terminal*>(), terminal);
    // Room for a tick and a connect: nothing may mark it disconnected afterwards.
    QTest::qWait(2500);
    QVERIFY(!terminal->desconectado);
    Terminal* row = storedRecord(QString::fromStdString(ip));
    QVERIFY(row);
    QVERIFY(!row->desconectado);
    // Answered without a connect first.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(scanAndWait(*fake, "789", "#Arroz tipo 1"));
    QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
}

// Many short connections a second from other addresses: the end of a real terminal is still
// recorded at the next tick or the one after.
void ZuvControllerEndToEndTest::terminalEndIsRecordedPromptlyUnderChurn()
{
    std::unique_ptr<FakeTerminal> real = connectFrom("127.0.0.9");
    Terminal* terminal = connectFake(*real);
    QVERIFY(terminal);
    constexpr int churnCount = 3000;
    std::atomic<int> made{0};
    std::thread churn([&made] {
        for (int i = 0; i < churnCount; ++i) {
            const std::string from = "127.0.2." + std::to_string(1 + i % 200);
            if (zuvtest::briefConnection(from, FakeTerminal::kServerPort))
                ++made;
            usleep(1000); // about a thousand a second
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(made.load() >= churnCount / 2, 20000);
    real->close();
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(terminal->desconectado, 10000);
    const qint64 recorded = clock.elapsed();
    churn.join();
    qInfo("disconnect recorded after %lld ms, %d churn connections", recorded, made.load());
    Terminal* row = storedRecord("127.0.0.9");
    QVERIFY(row);
    QVERIFY(row->desconectado);
}

ZUV_TEST_MAIN(ZuvControllerEndToEndTest)
#include "ZuvControllerEndToEndTest.moc"
