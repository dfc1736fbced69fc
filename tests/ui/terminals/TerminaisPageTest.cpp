/*
 * Runs the terminals page on a real ViewController, with FakeTerminal objects connecting to its
 * server over the loopback address. Hub and page are built once in initTestCase, and later tests
 * build on the rows, connections and records that earlier ones left, so the declared order
 * matters. Choosing a terminal makes the editor read its configuration, and the answer comes later
 * through the event loop, so tests poll for it with a timeout. The send buttons go the other way:
 * the editor's rows are turned into the expected message and compared with what the fake received.
 */
#include "terminals/TerminaisPage.h"
#include "FakeTerminal.h"
#include "Log.h"
#include "PageTestHelpers.h"
#include "Terminal.h"
#include "TestMain.h"
#include "ViewController.h"
#include "rows/BaseEditRow.h"
#include "terminals/TerminaisEdit.h"
#include "terminals/TerminaisEditHeader.h"
#include "terminals/TerminaisList.h"
#include "widgets/Button.h"

#include <QLabel>
#include <QListView>
#include <QMutex>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using zuvtest::FakeTerminal;

namespace {

std::string text(const QString& value)
{
    return value.toStdString();
}

// What the library must put on the wire for the editor's list, newer form.
std::string rconfig2(const QStringList& configs, const QString& terminalIp)
{
    // Each entry is the row of getConfigs that goes to that place in the message. The terminal IP
    // (row 1) comes before the server IP (row 0), the gateway (row 8) is third, and the display
    // time (row 7) follows Linha 8 (row 12).
    const QList<int> order = {1, 0, 8, 2, 3, 4, 5, 6, 9, 10, 11, 12, 7, 13, 14, 15, 16, 17, 18};
    std::string message = "#rconfig2";
    // Row 1 is replaced by the argument, because sending to all terminals puts another address
    // there than the editor shows.
    for (int index : order)
        message += FakeTerminal::encodeField(text(index == 1 ? terminalIp : configs.at(index)));
    return message;
}

// Older form: server IP, terminal IP, netmask, lines 1 to 4, display time as it stands.
std::string rconfig(const QStringList& configs)
{
    std::string message = "#rconfig";
    // Rows 0 to 6 already stand in the order of this form, so no reordering is needed.
    for (int index : {0, 1, 2, 3, 4, 5, 6})
        message += FakeTerminal::encodeField(text(configs.at(index)));
    return message + text(configs.at(7));
}

// Listed in wire order, the order that rconfig2 also writes: terminal IP, server IP, gateway,
// netmask and so on. The editor's rows have a different order, so an index here is not a row
// index.
const std::vector<std::string> newerAnswer = {"192.168.0.50",
                                              "192.168.0.10",
                                              "192.168.0.1",
                                              "255.255.255.0",
                                              "OFERTA 1",
                                              "OFERTA 2",
                                              "OFERTA 3",
                                              "OFERTA 4",
                                              "OFERTA 5",
                                              "OFERTA 6",
                                              "OFERTA 7",
                                              "OFERTA 8",
                                              "7",
                                              "40",
                                              "1",
                                              "1",
                                              "loja-2",
                                              "3",
                                              "segredo123"};

// Traces come also from the thread that reads the configuration.
QMutex tracesMutex;
// keepTrace and confTrace use it under the mutex. The test itself touches it without the lock only
// before the handler is installed and after it is taken out.
QStringList traces;

// While installed, it collects messages in place of the previous handler, which therefore does not
// print them.
void keepTrace(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker locker(&tracesMutex);
    traces << message;
}

// The editor's trace of a read configuration, as written to the debug output.
QString confTrace()
{
    QMutexLocker locker(&tracesMutex);
    for (const QString& trace : qAsConst(traces)) {
        if (trace.startsWith("CONF: "))
            return trace;
    }
    // An empty result means that no configuration has been traced yet; the caller polls until that
    // changes.
    return QString();
}

QStringList headerTexts(QWidget* edit)
{
    return pagetest::labelTexts(edit->findChild<TerminaisEditHeader*>());
}

// Tries to bind the port up to 120 times with 500 ms between tries, about a minute in all. The
// probe is local to each round, so it is closed again before the function returns and the port is
// left for the real server.
bool waitForFreePort(quint16 port)
{
    for (int i = 0; i < 120; ++i) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::AnyIPv4, port))
            return true;
        QTest::qWait(500);
    }
    return false;
}

} // namespace

class TerminaisPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ViewController> hub;
    std::unique_ptr<TerminaisPage> page;
    // Counts the show signals of the hub from initTestCase on. As it is not cleared between tests,
    // a test compares with a count it took itself.
    std::unique_ptr<QSignalSpy> shown;
    std::unique_ptr<FakeTerminal> terminal;
    QListView* view = nullptr;
    TerminaisEdit* edit = nullptr;

    // Gives the first row whose text starts with the prefix, or -1. Rows can move or vanish, so
    // the tests look them up just before each use.
    int rowOf(const QString& prefix) const
    {
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            if (view->model()->index(row, 0).data().toString().startsWith(prefix))
                return row;
        }
        return -1;
    }

    QString prefixOf(const FakeTerminal& fake) const
    {
        // The space at the end closes the port number: without it, port 4012 would also match a
        // row with port 40123.
        return QString("127.0.0.1:%1 ").arg(fake.localPort());
    }

    void clickRow(int row)
    {
        const QModelIndex index = view->model()->index(row, 0);
        // A row outside the visible part has a rectangle outside the viewport, and the click would
        // miss it.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }

    void click(const QString& caption) { pagetest::click(edit, caption); }

    // BaseEditRow gives text access to every kind of row, so a check box or a spin box is set and
    // read as a string such as "1" or "45".
    BaseEditRow* row(const QString& caption) { return pagetest::row<BaseEditRow>(edit, caption); }

    // A fake terminal connected, and listed once the server has finished connecting it.
    bool connectTerminal() { return connectTerminal(*terminal); }

    bool connectTerminal(FakeTerminal& fake)
    {
        if (!fake.connect())
            return false;
        const QString port = QString::number(fake.localPort());
        QSignalSpy connected(&hub->zuvController, &ZuvController::terminalConectado);
        for (int i = 0; i < 300; ++i) {
            Terminal* record = listedRecord("127.0.0.1");
            if (record && record->port == port && !record->desconectado &&
                rowOf(prefixOf(fake)) >= 0 && !connected.isEmpty())
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    // The pointer belongs to the controller, so callers do not delete it. Some tests write to its
    // fields to set up a state directly.
    Terminal* listedRecord(const QString& ip)
    {
        for (Terminal* known : hub->zuvController.terminalList()) {
            if (known->ip == ip)
                return known;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // QSignalSpy can store an argument only if its type is known to the meta-type system, so
        // this precedes the spy on show.
        qRegisterMetaType<ViewController::Tela>();
        hub = std::make_unique<ViewController>();
        // Stored before the page is built and the controller is started, so that these three are
        // found as terminals from an earlier run.
        for (int i = 1; i <= 3; ++i) {
            Terminal stored;
            stored.ip = QString("10.1.1.%1").arg(i);
            stored.port = "5000";
            stored.mac = QString("AA:00:00:00:00:0%1").arg(i);
            stored.versao = "zuv5000";
            stored.versao_firmware = QString("1.%1").arg(i);
            stored.desconectado = false;
            QVERIFY(hub->dbController.insertTerminal(&stored));
        }
        page = std::make_unique<TerminaisPage>(hub.get());
        page->resize(1000, 640);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        view = page->findChild<QListView*>();
        edit = page->findChild<TerminaisEdit*>();
        QVERIFY(view && edit);
        // Created before the controller starts, so that signals from its start are caught too.
        shown = std::make_unique<QSignalSpy>(hub.get(), &ViewController::show);
        hub->zuvController.setConnectWait(50);
        // Another program's test may still hold the terminal port for a while.
        QVERIFY(waitForFreePort(FakeTerminal::kServerPort));
        QVERIFY(hub->zuvController.init(0));
        hub->zuvController.start();
    }

    void cleanupTestCase()
    {
        // The fake disconnects while the server still exists; then the spy and the page go before
        // the hub they refer to.
        terminal.reset();
        shown.reset();
        page.reset();
        hub.reset();
    }

    void storedTerminalsAreListedAtStart()
    {
        QCOMPARE(view->model()->rowCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(view->model()->index(i, 0).data().toString(),
                     QString("10.1.1.%1:5000    MAC: AA:00:00:00:00:0%1").arg(i + 1));
        }
        QVERIFY(shown->count() >= 1);
        QCOMPARE(shown->last().at(0).value<ViewController::Tela>(), ViewController::Terminais);
    }

    void selectingATerminalReadsItsConfiguration()
    {
        terminal = std::make_unique<FakeTerminal>();
        terminal->setConfig2Answer(FakeTerminal::config2Answer(newerAnswer));
        QVERIFY(connectTerminal());
        traces.clear();
        // Installed before the click, so that the trace cannot be missed.
        QtMessageHandler previous = qInstallMessageHandler(keepTrace);
        clickRow(rowOf(prefixOf(*terminal)));
        // The rows are filled when the answer comes.
        QTRY_VERIFY_WITH_TIMEOUT(!confTrace().isEmpty(), 15000);
        qInstallMessageHandler(previous);
        // The password never reaches the debug output in the clear.
        QVERIFY2(!confTrace().isEmpty(), qPrintable(traces.join('\n')));
        QVERIFY2(!confTrace().contains("segredo123"), qPrintable(confTrace()));
        QVERIFY(confTrace().contains("loja-2"));

        // newerAnswer rearranged into row order: the first two addresses change places, the
        // gateway moves from index 2 to 8, and the display time "7" from index 12 to 7.
        const QStringList expected = {"192.168.0.10",
                                      "192.168.0.50",
                                      "255.255.255.0",
                                      "OFERTA 1",
                                      "OFERTA 2",
                                      "OFERTA 3",
                                      "OFERTA 4",
                                      "7",
                                      "192.168.0.1",
                                      "OFERTA 5",
                                      "OFERTA 6",
                                      "OFERTA 7",
                                      "OFERTA 8",
                                      "40",
                                      "1",
                                      "1",
                                      "loja-2",
                                      "3",
                                      "segredo123"};
        QCOMPARE(edit->getConfigs(), expected);
        // Nothing was cleared since this fake connected, so one request is all that connecting and
        // selecting together may cause.
        QCOMPARE(terminal->count("#config2"), 1);
        pagetest::screenshot(page.get(), "terminais");
    }

    void enviarDeliversTheRows()
    {
        row("Linha 1")->setText("NOVA OFERTA");
        row("Contraste")->setText("45");
        terminal->clearReceived();
        click("Enviar");
        const QStringList configs = edit->getConfigs();
        // Row 1 is passed unchanged, so the message must carry exactly what the editor shows,
        // including the two edits above.
        QVERIFY2(terminal->waitReceived(rconfig2(configs, configs.at(1)), 5s),
                 terminal->received().c_str());
    }

    void enviarParaTodosReachesTheListedTerminal()
    {
        terminal->clearReceived();
        click("Enviar para todos");
        QVERIFY2(terminal->waitReceived(rconfig2(edit->getConfigs(), "0.0.0.0"), 5s),
                 terminal->received().c_str());
    }

    void shortAnswerSetsTheRowsItHas()
    {
        // Two fields in wire order fill just the terminal IP and the server IP. The rows beyond
        // them keep their text: the gateway typed here and the "NOVA OFERTA" left by
        // enviarDeliversTheRows.
        terminal->setConfig2Answer(FakeTerminal::config2Answer({"192.168.7.7", "192.168.7.1"}));
        row("Gateway")->setText("192.168.0.254");
        clickRow(rowOf(prefixOf(*terminal)));
        QTRY_COMPARE_WITH_TIMEOUT(row("IP Terminal")->text(), QString("192.168.7.7"), 15000);
        QCOMPARE(row("IP Servidor")->text(), QString("192.168.7.1"));
        QCOMPARE(row("Gateway")->text(), QString("192.168.0.254"));
        QCOMPARE(row("Linha 1")->text(), QString("NOVA OFERTA"));
    }

    void returnKeyReloadsTheSelectedTerminal()
    {
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        auto* list = page->findChild<TerminaisList*>();
        QSignalSpy loads(list, &TerminaisList::loadTerminal);
        // This leaves the current index in place, so the check shows that a row which is current
        // but not selected is not loaded.
        view->clearSelection();
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(loads.count(), 0);

        // The previous test left the two-field answer in the fake, and that would not change
        // "Linha 1".
        terminal->setConfig2Answer(FakeTerminal::config2Answer(newerAnswer));
        view->setCurrentIndex(view->model()->index(rowOf(prefixOf(*terminal)), 0));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(loads.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(row("Linha 1")->text(), QString("OFERTA 1"), 15000);
    }

    void disconnectedTerminalCausesNoTraffic()
    {
        Terminal* record = listedRecord("127.0.0.1");
        QVERIFY(record);
        record->desconectado = true;
        terminal->clearReceived();
        row("Linha 2")->setText("mantida");
        clickRow(rowOf(prefixOf(*terminal)));
        // There is no event to wait for when nothing should happen, so a fixed pause gives an
        // unwanted request time to arrive.
        QTest::qWait(300);
        // Restored before the checks, because a failing QCOMPARE returns at once and would leave
        // the shared record disconnected for later tests.
        record->desconectado = false;
        QCOMPARE(terminal->count("#config"), 0);
        QCOMPARE(row("Linha 2")->text(), QString("mantida"));
    }

    void olderGenerationFillsEightRowsAndGetsTheOlderForm()
    {
        terminal = std::make_unique<FakeTerminal>();
        terminal->setVersion("zuv4700|2.0.1");
        // Seven fields already in row order, server IP first; the separate '6' is the display time
        // and makes the eighth row.
        const std::vector<std::string> older = {"192.168.3.10", "192.168.3.50", "255.255.0.0",
                                                "ANTIGA 1",     "ANTIGA 2",     "ANTIGA 3",
                                                "ANTIGA 4"};
        terminal->setConfigAnswer(FakeTerminal::configAnswer(older, '6'));
        // The generation probe must not find the newer form.
        terminal->setConfig2Answer(FakeTerminal::configAnswer(older, '6'));
        QVERIFY(connectTerminal());

        // All of these lie at row 8 or later, beyond what the older form carries, so reading the
        // terminal must leave them alone.
        const QMap<QString, QString> kept = {
            {"Gateway", "10.9.9.9"}, {"Linha 5", "ANTES 5"},
            {"Linha 8", "ANTES 8"},  {"Contraste", "33"},
            {"Modo quieto", "1"},    {"Interface de rede", "1"},
            {"SSID", "antes"},       {"Protocolo de segurança", "2"},
            {"Senha", "velha"}};
        for (auto it = kept.begin(); it != kept.end(); ++it)
            row(it.key())->setText(it.value());
        // The firmware shown comes from the version text read now.
        listedRecord("127.0.0.1")->versao_firmware = "velha";
        terminal->clearReceived();
        clickRow(rowOf(prefixOf(*terminal)));
        QTRY_VERIFY_WITH_TIMEOUT(headerTexts(edit).contains("2.0.1"), 15000);
        QVERIFY(!headerTexts(edit).contains("velha"));

        QCOMPARE(row("IP Servidor")->text(), QString("192.168.3.10"));
        QCOMPARE(row("IP Terminal")->text(), QString("192.168.3.50"));
        QCOMPARE(row("Máscara da rede")->text(), QString("255.255.0.0"));
        QCOMPARE(row("Linha 1")->text(), QString("ANTIGA 1"));
        QCOMPARE(row("Linha 4")->text(), QString("ANTIGA 4"));
        QCOMPARE(row("Tempo de exibição")->text(), QString("6"));
        for (auto it = kept.begin(); it != kept.end(); ++it)
            QCOMPARE(row(it.key())->text(), it.value());

        terminal->clearReceived();
        click("Enviar");
        QVERIFY2(terminal->waitReceived(rconfig(edit->getConfigs()), 5s),
                 terminal->received().c_str());
        // The log was cleared just before "Enviar", so this proves that the send used the older
        // form alone.
        QCOMPARE(terminal->count("#rconfig2"), 0);
    }

    void versionWithoutSeparatorKeepsTheRecordsFirmware()
    {
        terminal = std::make_unique<FakeTerminal>();
        terminal->setVersion("zuv5000");
        terminal->setConfig2Answer(FakeTerminal::config2Answer(newerAnswer));
        QVERIFY(connectTerminal());
        // Set after connecting, so the "1.9" in the header can only come from the record.
        // "zuv5000" has no "|" and thus brings no firmware of its own, unlike "zuv4700|2.0.1".
        listedRecord("127.0.0.1")->versao_firmware = "1.9";
        clickRow(rowOf(prefixOf(*terminal)));
        // The previous test left "ANTES 8" in this row, so the new text shows that this read has
        // arrived.
        QTRY_COMPARE_WITH_TIMEOUT(row("Linha 8")->text(), QString("OFERTA 8"), 15000);
        QVERIFY2(headerTexts(edit).contains("1.9"), qPrintable(headerTexts(edit).join('|')));
    }

    void silentTerminalLeavesTheWindowAnswering()
    {
        // The fake connected by the previous test, still set to give newerAnswer, works beside the
        // silent one.
        FakeTerminal& answering = *terminal;
        FakeTerminal silent;
        silent.setConfig2Answer(""); // the library waits its ten checks for an answer
        QVERIFY(connectTerminal(silent));
        // Both fakes share one IP, so a lookup by address could not tell them apart. The record
        // built here dies at the end of the statement that calls loadTerminal, so the editor has
        // to take what it needs during the call.
        auto recordOf = [](const FakeTerminal& fake) {
            auto record = std::make_unique<Terminal>();
            record->ip = "127.0.0.1";
            record->port = QString::number(fake.localPort());
            return record;
        };
        bool silentReadEnded = false;
        connect(Log::instance(), &Log::newLog, this, [&](const QString& line) {
            // Once the failure line has been seen the flag stays true, whatever is logged
            // afterwards.
            silentReadEnded |= line.contains("Falha na leitura de configuracao");
        });
        QSignalSpy dialogs(hub.get(), &ViewController::openDialog);
        int timerTicks = 0;
        QTimer gui;
        connect(&gui, &QTimer::timeout, this, [&] { ++timerTicks; });
        gui.start(100);

        QElapsedTimer clock;
        clock.start();
        edit->loadTerminal(recordOf(silent).get());
        // The call must return without waiting for the terminal's answer, or the window would
        // freeze for that time.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        // Meanwhile the window's timers run and another terminal's scan is answered.
        answering.clearReceived();
        QVERIFY(answering.scan("999"));
        QTRY_VERIFY_WITH_TIMEOUT(answering.count("#nfound") > 0, 5000);
        // Five ticks of 100 ms mean that the event loop ran for about half a second during the
        // read.
        QTRY_VERIFY_WITH_TIMEOUT(timerTicks >= 5, 5000);
        // The first read must still be pending here, or the second selection below would not
        // overlap with it.
        QVERIFY(!silentReadEnded);

        // A newer selection wins over the read still on its way.
        row("Linha 1")->setText("antes");
        edit->loadTerminal(recordOf(answering).get());
        QTRY_COMPARE_WITH_TIMEOUT(row("Linha 1")->text(), QString("OFERTA 1"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(silentReadEnded, 20000);
        // The failed read has ended after the newer one; the pause lets any late effect show
        // before checking that no dialog opened and that rows and header still belong to the
        // answering terminal.
        QTest::qWait(300);
        QCOMPARE(dialogs.count(), 0);
        QCOMPARE(row("Linha 1")->text(), QString("OFERTA 1"));
        QVERIFY(headerTexts(edit).contains(QString::number(answering.localPort())));
    }

    void removerTakesTheTerminalEverywhere()
    {
        const int before = view->model()->rowCount();
        // The colon keeps the prefix from matching an address such as 10.1.1.20.
        clickRow(rowOf("10.1.1.2:"));
        const int changes = shown->count();
        click("Remover");
        QCOMPARE(view->model()->rowCount(), before - 1);
        QCOMPARE(rowOf("10.1.1.2:"), -1);
        QVERIFY(!listedRecord("10.1.1.2"));
        const QList<Terminal*> kept = hub->dbController.getTerminais();
        const bool stillStored = std::any_of(kept.begin(), kept.end(), [](const Terminal* stored) {
            return stored->ip == "10.1.1.2";
        });
        // getTerminais hands over records that the caller must delete. They are freed before the
        // check, since a failing QVERIFY leaves the function at once.
        qDeleteAll(kept);
        QVERIFY(!stillStored);
        QVERIFY(listedRecord("10.1.1.1"));
        QVERIFY(shown->count() > changes);

        // The header still names the removed terminal: a second "Remover" finds no row
        // and reaches neither the catalogue nor the controller.
        QSignalSpy told(view->model(), SIGNAL(terminalRemovidoPeloUsuario(QString)));
        QVERIFY(told.isValid());
        const int listed = hub->zuvController.terminalList().size();
        click("Remover");
        QCOMPARE(told.count(), 0);
        QCOMPARE(view->model()->rowCount(), before - 1);
        QCOMPARE(hub->zuvController.terminalList().size(), listed);
        const QList<Terminal*> records = hub->dbController.getTerminais();
        int stored = 0;
        for (Terminal* record : records)
            stored += record->ip.startsWith("10.1.1.") ? 1 : 0;
        qDeleteAll(records);
        // Three were stored at the start and one was removed. The prefix leaves out records of the
        // fakes, which have 127.0.0.1.
        QCOMPARE(stored, 2);
    }
};

ZUV_TEST_MAIN(TerminaisPageTest)
#include "TerminaisPageTest.moc"
