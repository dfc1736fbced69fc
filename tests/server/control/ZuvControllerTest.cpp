// The terminal controller over a scripted stand-in library: polling, connects, barcode
// answers, and the terminal commands with what crosses to the library.

#include "ZuvController.h"
#include "Database.h"
#include "Log.h"
#include "StandInLink.h"
#include "Terminal.h"
#include "TerminalLinkApi.h"
#include "FailingLookup.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <QLibrary>
#include <QMutex>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <set>

namespace {

// The same name is given to QLibrary for the script pointer and to TerminalLinkApi::resolve for
// the function table. Both have to name one library: otherwise a test would script one instance
// while the controller called another, and no queued event would arrive.
const char* const standInName = "zuvStandIn";

// Bytes are read as Latin-1, one character per byte, so a byte above 0x7F turns into the character
// of the same code and no text is rejected. Going through c_str() ends a text at its first zero
// byte.
QStringList toList(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const std::string& text : texts)
        list.append(QString::fromLatin1(text.c_str()));
    return list;
}

// Fields as a terminal sends them: one length character ('0' plus the size), then the text.
QString encodeFields(const QStringList& values)
{
    QString body;
    for (const QString& value : values)
        body += QChar(0x30 + value.size()) + value;
    return body;
}

// Gives configuration lists of a chosen length where the content does not matter: 18 entries for
// the list that is refused, 19 for the one that is accepted.
QStringList listOf(int count, const QString& text)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(text);
    return list;
}

// Debug traces of the code under test, kept while a test runs.
QMutex traceMutex;
// Guarded by traceMutex, because Qt calls a message handler on whichever thread writes the message
// and the controller's connect tasks run on threads of their own.
QStringList traces;
// Keeps the message and passes it on to no other handler, so nothing is printed while it is
// installed. It is installed around a single getConfig call, which keeps the traces of other work
// out of the list.
void keepTrace(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker locker(&traceMutex);
    traces.append(message);
}

} // namespace

// Each test gets a new controller on an emptied script, terminal table and log. It describes
// terminals with setSlot, queues events, runs tick() and then checks what the script recorded, the
// signals, the log lines and the stored rows. Connects finish on pool threads after the tick has
// returned, so their results are waited for with a spy or a QTRY macro, while answers to listed
// terminals can be checked at once.
class ZuvControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tickTakesAtMost32EventsOfEachKind_data();
    void tickTakesAtMost32EventsOfEachKind();
    void tickDrainsDisconnectsThenConnectsThenBarcodes();
    void tickAnswersEachCodeBeforeTakingTheNext();
    void unlistedTerminalIsConnectedStoredThenAnswered();
    void unreadableMacGivesPlaceholderAndLaterASecondRecord();
    void sameMacWithNewIpUpdatesTheRecord();
    void connectLogLinesInOrder();
    void versionIsSplitIntoModelAndFirmware_data();
    void versionIsSplitIntoModelAndFirmware();
    void olderGenerationProbe_data();
    void olderGenerationProbe();
    void notFoundCodes_data();
    void notFoundCodes();
    void failedLookupIsNoNotFound_data();
    void failedLookupIsNoNotFound();
    void priceAnswerLogLinesInOrder_data();
    void priceAnswerLogLinesInOrder();
    void unreadableVersionAnswersWithFourLines();
    void hugeDescriptionCostsATickNoMore();
    void twoTerminalsWithOneIpActOnTheFirst();
    void disconnectMarksAndStoresTheRecord();
    void disconnectOfUnlistedTerminalEmitsNothing();
    void receiverSpinningEventsDuringDisconnect();
    void initialisation_data();
    void initialisation();
    void initMarksStoredTerminalsDisconnected();
    void removalByOperator();
    void overlappingConnectsKeepOneRecord_data();
    void overlappingConnectsKeepOneRecord();
    void busyTerminalsDoNotStarveTheOthers();
    void onlyTheNewestCodeOfATerminalIsAnswered_data();
    void onlyTheNewestCodeOfATerminalIsAnswered();
    void waitingTerminalsAreServedInTurn();
    void disconnectDuringConnectIsKept_data();
    void disconnectDuringConnectIsKept();
    void reconnectFromTheSamePortStaysConnected_data();
    void reconnectFromTheSamePortStaysConnected();
    void eventsWithoutTerminalAddressMakeNoRecord_data();
    void eventsWithoutTerminalAddressMakeNoRecord();
    void rowWritesWaitForTheLockWhileAnswersGoOut();
    void rowsFailedUnderTheLockAreWrittenOnceItIsFree();
    void shutdownUnderAHeldLockEndsAndNamesTheRowsNotWritten();
    void connectEndsAsSoonAsItCan_data();
    void connectEndsAsSoonAsItCan();
    void codeOfANewTerminalIsConnectedAheadOfQueuedConnects();
    void destructorWaitsForConnectTasks();
    void shutdownDropsQueuedConnects();
    void quitAndDestructorLogLines();
    void textsCrossAsLatin1InBoundedBuffers();
    void notFoundWithUnboundEntries_data();
    void notFoundWithUnboundEntries();
    void getConfigParsesBothForms_data();
    void getConfigParsesBothForms();
    void getConfigTraceMasksThePassword_data();
    void getConfigTraceMasksThePassword();
    void readConfigurationLogLines();
    void pushConfigurationMapsTheEntries();
    void pushConfigurationTruthValues_data();
    void pushConfigurationTruthValues();
    void pushRefusesShortLists();
    void pushToAllLogsFailuresByIndex();
    void pushToAllWithNoTerminalsSucceeds();

private:
    std::unique_ptr<ZuvController> makeController(const TerminalLinkApi& table);
    Terminal* connectTerminal(const std::string& ip, uint16_t port, const std::string& mac,
                              const std::string& version = "ZUV5000|1.0");
    void tick();
    bool logged(const QString& level, const QString& text);
    int loggedCount(const QString& level, const QString& text);
    QString missingInOrder(const QStringList& expected);
    QList<Terminal*> stored();
    void clearTerminalTable();
    struct LockHolder;
    static StandInSlot slotWith(const std::string& mac, const std::string& version);
    QStringList pricesSentTo(const std::string& where);

    // Points at state inside the loaded library, which is why it is not owned here. That state
    // outlives the single controllers, and init() has to reset it or a test would count the calls
    // of the one before.
    StandInScript* script = nullptr;
    // The fully resolved table. Tests that need an unbound entry copy it, set the pointer in their
    // copy to null and build a controller from that, so the tests after them still find this one
    // complete.
    TerminalLinkApi api;
    // Opened once and shared by the whole run, products included. A test that changes tables or
    // adds a product has to put that back, and has to do so before a check that may leave the test
    // early.
    std::unique_ptr<Database> catalogue;
    // Null once a test has destroyed it to look at shutdown. stored() tests for that before it
    // asks for the pending writes.
    std::unique_ptr<ZuvController> controller;
    // Guards lines, which the log receiver fills on the logging thread while a test reads it. It
    // is not recursive, so logged() and the other helpers that lock it must not be called while a
    // test holds it.
    QMutex linesMutex;
    QStringList lines;
};

// Runs once before the tests. A failed check here ends the run, so the tests may rely on script,
// api and catalogue being set.
void ZuvControllerTest::initTestCase()
{
    // The QLibrary object goes out of scope with this method, but Qt leaves a library loaded until
    // unload() is called, so the script pointer and the resolved functions stay valid for the
    // later tests.
    QLibrary library(QString::fromLatin1(standInName));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    script = reinterpret_cast<StandInScriptFn>(library.resolve("zuvStandInScript"))();
    QVERIFY(script);
    api = TerminalLinkApi::resolve(QString::fromLatin1(standInName));
    QVERIFY(api.bInitialize && api.GetZuvVersion && api.TestZuv4700NewVersion);
    // The table must come without a test entry, in contrast to the three entries checked above.
    // This pins that resolving a library which lacks a function leaves the pointer null.
    QVERIFY(!api.test);

    // A direct connection runs the receiver on the thread that logs, so a line is in the list as
    // soon as it is logged and can be checked right after tick() without an event loop. A queued
    // one would deliver it later, and checks that a line is absent would pass too early.
    connect(
        Log::instance(), &Log::newLog, this,
        [this](const QString& line) {
            QMutexLocker locker(&linesMutex);
            lines.append(line);
        },
        Qt::DirectConnection);
    catalogue = std::make_unique<Database>();
    QVERIFY(catalogue->initDb());
    QVERIFY(catalogue->insertProduct(0, "789", "Arroz  tipo 1", "12,50", "11,00", "0", 0, 0) != -1);
    QVERIFY(catalogue->insertProduct(0, "12345", "Queijo", "20,00", "18,00", "0", 0, 0) != -1);
    QVERIFY(catalogue->insertProduct(0, "111", "Cafe", "9,00", "8,00", "0", 0, 0) != -1);
    QVERIFY(catalogue->insertProduct(0, "555", "Leite", "4,00", "3,50", "0", 0, 0) != -1);
    QVERIFY(catalogue->insertProduct(0, "333", "Pao", "1,00", "0,90", "0", 0, 0) != -1);
}

// The controller of the test before was destroyed in cleanup(), tasks and queued writes included,
// so nothing can add a row or a call after the script and the table are emptied. The new one is
// made last and starts from that empty state.
void ZuvControllerTest::init()
{
    script->reset();
    clearTerminalTable();
    {
        QMutexLocker locker(&linesMutex);
        lines.clear();
    }
    controller = makeController(api);
}

// Destroying the controller here, and not when init() assigns the next one, lets its remaining
// writes and log lines end before the table and the lines are cleared. The message handler is
// taken off as well, so that it cannot stay on into the next test.
void ZuvControllerTest::cleanup()
{
    controller.reset();
    qInstallMessageHandler(nullptr);
}

// A connect wait of 0 keeps a connect from waiting for a late version answer, which most tests do
// not script. Those that look at the waiting itself set their own time afterwards.
std::unique_ptr<ZuvController> ZuvControllerTest::makeController(const TerminalLinkApi& table)
{
    auto made = std::make_unique<ZuvController>(table);
    made->setConnectWait(0);
    return made;
}

// Sets the two fields nearly every test needs and leaves the rest at the defaults of StandInSlot.
// Tests change the others on the returned copy before passing it to setSlot.
StandInSlot ZuvControllerTest::slotWith(const std::string& mac, const std::string& version)
{
    StandInSlot slot;
    slot.mac = mac;
    slot.version = version;
    return slot;
}

// The first line of every price answer sent to "ip:port", in order: the products named.
QStringList ZuvControllerTest::pricesSentTo(const std::string& where)
{
    QStringList products;
    // The first argument of the call is the address as "ip:port", the second the first line shown.
    // Answers in the older two-line form go through bSendProdPriceZR40K and are not counted here,
    // so the helper suits terminals that get four lines.
    for (const StandInCall& call : script->callsNamed("bSendPriceNew")) {
        if (call.args.front() == where)
            products.append(QString::fromStdString(call.args.at(1)));
    }
    return products;
}

// Runs one polling round on the test's own thread and returns when it is done. The method is
// called by name, so a renamed process would not fail to compile: the call would just do nothing
// and the tests would see no events taken.
void ZuvControllerTest::tick()
{
    QMetaObject::invokeMethod(controller.get(), "process", Qt::DirectConnection);
}

// The slot is set before the event is queued, so that the connect finds a MAC and a version, and
// the spy exists before the tick, so that a quick report is not missed. The first report is taken
// to be this terminal's, so no other connect may be under way. After 5 s without one the result is
// null, which callers check with QVERIFY.
Terminal* ZuvControllerTest::connectTerminal(const std::string& ip, uint16_t port,
                                             const std::string& mac, const std::string& version)
{
    script->setSlot(ip, port, slotWith(mac, version));
    QSignalSpy connected(controller.get(), &ZuvController::terminalConectado);
    script->queueConnect(ip, port);
    tick();
    if (!connected.wait(5000))
        return nullptr;
    return connected.first().first().value<Terminal*>();
}

bool ZuvControllerTest::logged(const QString& level, const QString& text)
{
    return loggedCount(level, text) > 0;
}

int ZuvControllerTest::loggedCount(const QString& level, const QString& text)
{
    // A log line ends in its level, the text and a closing quote. Comparing the end with the quote
    // included asks for the whole rest of the text: "Envio de dados: 1" does not match a line with
    // "Envio de dados: 10", and an empty LINHA4 is told from a filled one.
    const QString tail = QStringLiteral("::%1 :: %2'").arg(level, text);
    QMutexLocker locker(&linesMutex);
    int count = 0;
    for (const QString& line : qAsConst(lines)) {
        if (line.endsWith(tail))
            ++count;
    }
    return count;
}

// The first of "LEVEL :: text" lines that the log does not show in this order (other lines
// may come in between), with the log; empty when all are there.
QString ZuvControllerTest::missingInOrder(const QStringList& expected)
{
    QStringList shown;
    {
        QMutexLocker locker(&linesMutex);
        // Drops the first two parts divided by "::" and the closing quote: "x::y::INFO :: Envio de
        // dados: 1'" becomes "INFO :: Envio de dados: 1". Without an end index section() keeps
        // everything after that, so a later "::" in the text is not cut off.
        for (const QString& line : qAsConst(lines))
            shown.append(line.section("::", 2).chopped(1));
    }
    int at = 0;
    // One pass over the log moves on in the expected list at each match. A text expected twice
    // therefore needs two lines, and a line that came too early does not count for a later place.
    for (const QString& line : qAsConst(shown)) {
        if (at < expected.size() && line == expected.at(at))
            ++at;
    }
    if (at == expected.size())
        return QString();
    return "missing: " + expected.at(at) + "\nlog:\n" + shown.join('\n');
}

// Rows are written in the background, so a read straight after a tick could find the old row. With
// the controller gone there is nothing to wait for, since its destructor has finished the writes
// or given them up.
QList<Terminal*> ZuvControllerTest::stored()
{
    if (controller)
        controller->waitForStores();
    return catalogue->getTerminais();
}

void ZuvControllerTest::clearTerminalTable()
{
    // The connection is kept under its name for the whole run and created on the first call, when
    // the lookup gives an invalid one. The false keeps the lookup from opening it. Having its own
    // connection lets the test clear the table while the catalogue keeps its own open.
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("test-cleanup"), false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-cleanup"));
        db.setDatabaseName(QStringLiteral("zuv5000.db"));
    }
    QVERIFY(db.open());
    QSqlQuery query(db);
    // Only the terminals go. The products were inserted once in initTestCase() and are needed by
    // the tests that follow.
    QVERIFY(query.exec(QStringLiteral("DELETE FROM terminal")));
}

void ZuvControllerTest::tickTakesAtMost32EventsOfEachKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("leftAfterOneTick");
    // Disconnects cost no network time: a tick takes every one, however many left at once.
    QTest::addRow("disconnects") << "disconnects" << 0;
    // 40 events are queued and a tick takes at most 32, so 8 are left after the first, and the
    // second takes these.
    QTest::addRow("connects") << "connects" << 8;
    QTest::addRow("barcodes") << "barcodes" << 8;
}

void ZuvControllerTest::tickTakesAtMost32EventsOfEachKind()
{
    QFETCH(QString, kind);
    QFETCH(int, leftAfterOneTick);
    QVERIFY(connectTerminal("10.0.0.1", 4000, "AA:00:00:00:00:01"));
    // A terminal is answered for one code at a time: the codes come from 40 terminals.
    auto barcodeFrom = [](int i) { return i ? "10.0.1." + std::to_string(i) : "10.0.0.1"; };
    for (int i = 1; kind == "barcodes" && i < 40; ++i)
        QVERIFY(connectTerminal(barcodeFrom(i), 4000, "AA:00:00:00:01:" + std::to_string(10 + i)));
    for (int i = 0; i < 40; ++i) {
        if (kind == "disconnects")
            script->queueDisconnect("10.0.0.1", 4000);
        else if (kind == "connects")
            script->queueConnect("10.0.0.1", 4000);
        else
            script->queueBarcode(barcodeFrom(i), 4000, "999");
    }
    // Barcodes are counted by the answers still owed, not by what is left in the library's queue,
    // since a code may have been taken and still wait for its turn. The code 999 is in no product,
    // so each one gives exactly one bSendProdNotFound.
    auto pending = [&] {
        if (kind == "barcodes")
            return 40 - script->callsNamed("bSendProdNotFound").size();
        std::lock_guard<std::mutex> guard(script->lock);
        if (kind == "disconnects")
            return script->disconnects.size();
        return script->connects.size();
    };
    tick();
    QCOMPARE(pending(), size_t(leftAfterOneTick));
    tick();
    QCOMPARE(pending(), size_t(0));
    if (kind == "barcodes")
        QCOMPARE(script->callsNamed("bSendProdNotFound").size(), size_t(40));
    // The version is read once per connect: once for the connect at the start of the test and once
    // for each of the 40 queued ones. They run on the pool, hence the wait.
    if (kind == "connects")
        QTRY_COMPARE(script->callsNamed("GetZuvVersion").size(), size_t(41));
}

void ZuvControllerTest::tickDrainsDisconnectsThenConnectsThenBarcodes()
{
    // The three events are queued in the reverse of the order in which they should be taken, so a
    // controller that went by arrival would fail. indexOf finds the first call of each kind, which
    // is enough to compare the start of the three rounds.
    script->setSlot("10.0.0.2", 4000, slotWith("AA:00:00:00:00:02", "Z|1"));
    script->queueBarcode("10.0.0.2", 4000, "999");
    script->queueConnect("10.0.0.2", 4000);
    script->queueDisconnect("10.0.0.2", 4000);
    tick();
    const QStringList names = toList(script->callNames());
    const int disconnects = names.indexOf("bDisconnect");
    const int connects = names.indexOf("bConnect");
    const int barcodes = names.indexOf("bReceiveBarcode");
    QVERIFY(disconnects >= 0 && connects >= 0 && barcodes >= 0);
    QVERIFY(disconnects < connects);
    QVERIFY(connects < barcodes);
    // The connect task leaves the tick at once; the barcode connects on the spot.
    QTRY_COMPARE(script->callsNamed("GetZuvVersion").size(), size_t(2));
    QTRY_COMPARE(controller->terminalList().size(), 1);
}

void ZuvControllerTest::tickAnswersEachCodeBeforeTakingTheNext()
{
    for (int i = 1; i <= 3; ++i) {
        const std::string mac = "AA:00:00:00:0A:0" + std::to_string(i);
        QVERIFY(connectTerminal("10.0.10." + std::to_string(i), 4000, mac));
    }
    // Forgets the calls made while connecting, so the list below holds those of one tick. The
    // slots are gone too and are set again, now without a MAC, which does not matter for terminals
    // that are already listed.
    script->reset();
    for (int i = 1; i <= 3; ++i) {
        script->setSlot("10.0.10." + std::to_string(i), 4000, slotWith("", "Z|1"));
        script->queueBarcode("10.0.10." + std::to_string(i), 4000, "789");
    }
    tick();
    QStringList takesAndAnswers;
    for (const QString& name : toList(script->callNames())) {
        if (name == "bReceiveBarcode" || name == "bSendPriceNew")
            takesAndAnswers.append(name);
    }
    // Each code is taken and answered before the next is asked for. The fourth bReceiveBarcode has
    // no answer after it: it finds the queue empty and ends the round.
    QCOMPARE(takesAndAnswers,
             QStringList({"bReceiveBarcode", "bSendPriceNew", "bReceiveBarcode", "bSendPriceNew",
                          "bReceiveBarcode", "bSendPriceNew", "bReceiveBarcode"}));
    const auto answers = script->callsNamed("bSendPriceNew");
    for (int i = 0; i < 3; ++i)
        QCOMPARE(answers.at(size_t(i)).args.front(), "10.0.10." + std::to_string(i + 1) + ":4000");
}

void ZuvControllerTest::unlistedTerminalIsConnectedStoredThenAnswered()
{
    // The last code of the terminal's row, read from the file through a connection of its own.
    auto codeInFile = [](const QString& mac) {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("test-row-reader"), false);
        if (!db.isValid()) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                           QStringLiteral("test-row-reader"));
            db.setDatabaseName(QStringLiteral("zuv5000.db"));
        }
        if (!db.isOpen())
            db.open();
        QSqlQuery query(db);
        query.prepare(
            QStringLiteral("SELECT ultimo_codigo_consultado FROM terminal WHERE mac = ?"));
        query.addBindValue(mac);
        return query.exec() && query.next() ? query.value(0).toString() : QString();
    };
    // Longer than the second the version takes to come, so the connect ends because the version
    // arrived and not because its wait ran out.
    controller->setConnectWait(3000);
    // The terminal's version answer comes in a second after it connected.
    StandInSlot slot = slotWith("AA:00:00:00:00:03", "ZUV5000|2.0");
    slot.versionFromMs = StandInScript::nowMs() + 1000;
    script->setSlot("10.0.0.3", 4100, slot);
    script->queueBarcode("10.0.0.3", 4100, "789");

    QString codeWhenChanged;
    // A count the test cannot reach, so that the check for 0 at the end fails if terminaisChanged
    // was never emitted. Each report overwrites both values, leaving those of the last one.
    size_t answersWhenChanged = 99;
    connect(controller.get(), &ZuvController::terminaisChanged, this, [&] {
        for (Terminal* t : controller->terminalList()) {
            if (t->mac == "AA:00:00:00:00:03")
                codeWhenChanged = t->ultimo_codigo_consultado;
        }
        answersWhenChanged = script->callsNamed("bSendPriceNew").size();
    });
    // The tick does not wait for the connect; the answer follows it.
    QElapsedTimer clock;
    // The version comes after 1000 ms, so a tick that waited for the connect could not return in
    // less.
    clock.start();
    tick();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(script->callsNamed("bSendPriceNew").empty());
    QTRY_COMPARE_WITH_TIMEOUT(script->callsNamed("bSendPriceNew").size(), size_t(1), 15000);

    const auto macRead = script->callsNamed("GetMacAddress");
    const auto versionRead = script->callsNamed("GetZuvVersion");
    QVERIFY(!macRead.empty() && !versionRead.empty());
    // The version it was listed with was read once it was in.
    QVERIFY(versionRead.back().atMs - macRead.front().atMs >= 900);

    QCOMPARE(controller->terminalList().size(), 1);
    Terminal* terminal = controller->terminalList().first();
    QCOMPARE(terminal->ultimo_codigo_consultado, QString("789"));
    QVERIFY(terminal->ultima_consulta.isValid());
    QVERIFY(!terminal->desconectado);
    QCOMPARE(terminal->versao, QString("ZUV5000"));

    // The last change report comes with the query recorded and nothing sent yet.
    QCOMPARE(codeWhenChanged, QString("789"));
    // With no lock held, the row in the file holds the code too, without anyone waiting for
    // the controller's writes.
    QTRY_COMPARE(codeInFile("AA:00:00:00:00:03"), QString("789"));

    QTRY_COMPARE(stored().size(), 1);
    QTRY_COMPARE(stored().first()->ultimo_codigo_consultado, QString("789"));
    QCOMPARE(stored().first()->port, QString("4100"));
    QCOMPARE(answersWhenChanged, size_t(0));

    const auto sent = script->callsNamed("bSendPriceNew");
    QCOMPARE(toList(sent.front().args),
             QStringList({"10.0.0.3:4100", "Arroz tipo 1", "11,00", "12,50", ""}));
    QVERIFY(logged("INFO", "Leitura de codigo de barras do terminal 10.0.0.3:4100: 789"));
    QVERIFY(logged("INFO", "DADOS A SEREM ENVIADOS: "));
    QVERIFY(logged("INFO", "QUANT. ITENS: 4"));
    QVERIFY(logged("INFO", "LINHA1: Arroz tipo 1"));
    QVERIFY(logged("INFO", "LINHA4: "));
    QVERIFY(logged("INFO", "Envio de dados: 1"));
}

// A terminal whose MAC cannot be read is listed under a placeholder MAC, not turned away. The test
// keeps the pointer to that record to see that a later connect from the same IP leaves it as it
// was.
void ZuvControllerTest::unreadableMacGivesPlaceholderAndLaterASecondRecord()
{
    StandInSlot noMac = slotWith("", "Z|1");
    noMac.hasMac = false;
    script->setSlot("10.0.0.4", 4000, noMac);
    QSignalSpy connected(controller.get(), &ZuvController::terminalConectado);
    script->queueConnect("10.0.0.4", 4000);
    tick();
    QVERIFY(connected.wait(5000));
    Terminal* first = connected.takeFirst().first().value<Terminal*>();
    QCOMPARE(first->mac, QString("0:0:0:0:0:0"));
    QVERIFY(logged("ERROR", "Falha na leitura de MAC"));

    // The IP is already listed, but this time the MAC is readable and no record has it. The MAC
    // decides, so a second record and a second row come into being, and the placeholder one is not
    // renamed.
    Terminal* second = connectTerminal("10.0.0.4", 4001, "AA:00:00:00:00:04");
    QVERIFY(second);
    QVERIFY(second != first);
    QCOMPARE(controller->terminalList().size(), 2);
    QCOMPARE(first->mac, QString("0:0:0:0:0:0"));
    QCOMPARE(stored().size(), 2);
}

// The MAC is what identifies a terminal. When it comes back with another address the record is the
// very same object with a new IP and port, and its row is updated in place, so views holding the
// pointer stay current.
void ZuvControllerTest::sameMacWithNewIpUpdatesTheRecord()
{
    Terminal* first = connectTerminal("10.0.0.5", 4000, "AA:00:00:00:00:05");
    QVERIFY(first);
    Terminal* again = connectTerminal("10.0.0.50", 4200, "AA:00:00:00:00:05");
    QCOMPARE(again, first);
    QCOMPARE(first->ip, QString("10.0.0.50"));
    QCOMPARE(first->port, QString("4200"));
    QCOMPARE(controller->terminalList().size(), 1);
    const QList<Terminal*> rows = stored();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->ip, QString("10.0.0.50"));
}

void ZuvControllerTest::connectLogLinesInOrder()
{
    QVERIFY(connectTerminal("10.0.0.11", 4300, "AA:00:00:00:00:11"));
    const QString missing = missingInOrder({"INFO :: Terminal conectado: 10.0.0.11:4300",
                                            "INFO :: Solicitado MAC do terminal 10.0.0.11",
                                            "INFO :: Leitura de MAC bem sucedida",
                                            "INFO :: Solicitada versao do terminal 10.0.0.11",
                                            "INFO :: Leitura de versao bem sucedida"});
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

// The rule behind the rows: each # is dropped, then the text must have exactly two parts around
// one bar. "#ZUV#5000|3.2" gives ZUV5000 and 3.2, and "|" gives two empty values that do replace
// the old ones. "ZUV5000" has one part and "a|b|c" three, so both leave the record untouched, as
// does an unreadable version.
void ZuvControllerTest::versionIsSplitIntoModelAndFirmware_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("versao");
    QTest::addColumn<QString>("firmware");
    QTest::addRow("model|firmware#") << "ZUV5000|3.2#" << true << "ZUV5000"
                                     << "3.2";
    QTest::addRow("model|firmware") << "ZUV5000|3.2" << true << "ZUV5000"
                                    << "3.2";
    QTest::addRow("# inside") << "#ZUV#5000|3.2" << true << "ZUV5000"
                              << "3.2";
    QTest::addRow("two empty parts") << "|" << true << ""
                                     << "";
    QTest::addRow("no bar keeps old") << "ZUV5000" << true << "OLD"
                                      << "FW";
    QTest::addRow("two bars keep old") << "a|b|c" << true << "OLD"
                                       << "FW";
    QTest::addRow("empty keeps old") << "" << true << "OLD"
                                     << "FW";
    QTest::addRow("unreadable keeps old") << "" << false << "OLD"
                                          << "FW";
}

void ZuvControllerTest::versionIsSplitIntoModelAndFirmware()
{
    QFETCH(QString, version);
    QFETCH(bool, readable);
    QFETCH(QString, versao);
    QFETCH(QString, firmware);
    // Gives the record known values first, so that keeping the old ones can be told from setting
    // empty ones.
    Terminal* terminal = connectTerminal("10.0.0.6", 4000, "AA:00:00:00:00:06", "OLD|FW");
    QVERIFY(terminal);
    QCOMPARE(terminal->versao, QString("OLD"));

    // The MAC is the same and the port another, so the second connect updates the record that
    // terminal points to. It is queued by hand because connectTerminal() would set a slot of its
    // own and lose hasVersion.
    StandInSlot slot = slotWith("AA:00:00:00:00:06", version.toStdString());
    slot.hasVersion = readable;
    script->setSlot("10.0.0.6", 4001, slot);
    QSignalSpy connected(controller.get(), &ZuvController::terminalConectado);
    script->queueConnect("10.0.0.6", 4001);
    tick();
    QVERIFY(connected.wait(5000));
    QCOMPARE(terminal->versao, versao);
    QCOMPARE(terminal->versao_firmware, firmware);
    QCOMPARE(stored().first()->versao, versao);
}

// A model ZR4700 is probed to find out whether it understands the newer form. The first answer is
// "#config2" with 19 '0' characters, which are 19 empty fields in the encoding used here, and that
// makes it a ZR4701 with four lines. An answer in the older form or no answer leaves the model and
// its two lines as they are.
void ZuvControllerTest::olderGenerationProbe_data()
{
    QTest::addColumn<int>("probeResult");
    QTest::addColumn<QString>("probeAnswer");
    QTest::addColumn<QString>("versao");
    QTest::addColumn<bool>("fourLines");
    QTest::addRow("answers config2")
        << 1 << "#config2" + QString("0").repeated(19) << "ZR4701" << true;
    QTest::addRow("answers older form") << 1 << "#config05"
                                        << "ZR4700" << false;
    QTest::addRow("no answer") << 0 << ""
                               << "ZR4700" << false;
}

void ZuvControllerTest::olderGenerationProbe()
{
    QFETCH(int, probeResult);
    QFETCH(QString, probeAnswer);
    QFETCH(QString, versao);
    QFETCH(bool, fourLines);
    StandInSlot slot = slotWith("AA:00:00:00:00:07", "ZR4700|4700.1#");
    slot.probeResult = probeResult;
    slot.probeAnswer = probeAnswer.toStdString();
    script->setSlot("10.0.0.7", 4000, slot);
    QSignalSpy connected(controller.get(), &ZuvController::terminalConectado);
    script->queueConnect("10.0.0.7", 4000);
    tick();
    QVERIFY(connected.wait(5000));
    Terminal* terminal = connected.first().first().value<Terminal*>();
    QCOMPARE(script->callsNamed("TestZuv4700NewVersion").size(), size_t(1));
    QCOMPARE(terminal->versao, versao);

    const auto changed = script->callsNamed("SetZuvVersion");
    QCOMPARE(changed.size(), size_t(fourLines ? 1 : 0));
    // The new version is written back to the library with the model and the firmware number both
    // changed, "ZR4700|4700.1#" to "ZR4701|4701.1#". It is the third argument, after IP and port.
    if (fourLines)
        QCOMPARE(QString::fromStdString(changed.front().args.at(2)), QString("ZR4701|4701.1#"));

    script->queueBarcode("10.0.0.7", 4000, "789");
    tick();
    const auto newer = script->callsNamed("bSendPriceNew");
    const auto older = script->callsNamed("bSendProdPriceZR40K");
    // The class found at the connect decides which call answers a scan. The newer call carries the
    // address and four lines, five arguments, and the older one the address, the description and
    // the price 11,00.
    if (fourLines) {
        QCOMPARE(newer.size(), size_t(1));
        QCOMPARE(older.size(), size_t(0));
        QCOMPARE(newer.front().args.size(), size_t(5));
    } else {
        QCOMPARE(newer.size(), size_t(0));
        QCOMPARE(older.size(), size_t(1));
        QCOMPARE(toList(older.front().args),
                 QStringList({"10.0.0.7:4000", "Arroz tipo 1", "11,00"}));
    }
}

// A code with a # is logged as not found like any other unknown one, but the terminal is sent
// nothing and an error line is added. Letters alone are no reason to hold the answer back.
void ZuvControllerTest::notFoundCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("sendResult");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("sendError");
    QTest::addRow("unknown code") << "55555" << 1 << true << false;
    QTest::addRow("unknown code, send fails") << "55555" << 0 << true << true;
    QTest::addRow("code with #") << "#live" << 1 << false << false;
    QTest::addRow("letters") << "ABC" << 1 << true << false;
}

void ZuvControllerTest::notFoundCodes()
{
    QFETCH(QString, code);
    QFETCH(int, sendResult);
    QFETCH(bool, sent);
    QFETCH(bool, sendError);
    QVERIFY(connectTerminal("10.0.0.8", 4000, "AA:00:00:00:00:08"));
    {
        // slot() gives a reference into state that the library also uses on the pool's threads, so
        // it is changed under the script's lock. The terminal has connected by then, and just the
        // sending of answers is affected.
        std::lock_guard<std::mutex> guard(script->lock);
        script->slot("10.0.0.8", 4000).sendResult = sendResult;
    }
    script->queueBarcode("10.0.0.8", 4000, code.toStdString());
    tick();
    QCOMPARE(script->callsNamed("bSendProdNotFound").size(), size_t(sent ? 1 : 0));
    QVERIFY(script->callsNamed("bSendPriceNew").empty());
    QVERIFY(script->callsNamed("bSendProdPriceZR40K").empty());
    QVERIFY(logged("INFO", code + " - Codigo nao encontrado"));
    QCOMPARE(logged("ERROR", "Erro: '#' encontrado"), !sent);
    QCOMPARE(logged("ERROR", "Erro no envio de dados para o terminal 10.0.0.8"), sendError);
    // The query is stored either way.
    QCOMPARE(controller->terminalList().first()->ultimo_codigo_consultado, code);
}

void ZuvControllerTest::failedLookupIsNoNotFound_data()
{
    QTest::addColumn<QStringList>("sabotage");
    QTest::addColumn<QStringList>("repair");
    QTest::addColumn<QString>("line");
    zuvtest::addFailingLookupRows();
}

// A lookup that fails is a database error: the terminal is not told the product does not
// exist.
void ZuvControllerTest::failedLookupIsNoNotFound()
{
    QFETCH(QStringList, sabotage);
    QFETCH(QStringList, repair);
    QFETCH(QString, line);
    QVERIFY(connectTerminal("10.0.0.9", 4000, "AA:00:00:00:00:09"));
    // The statements damage the catalogue so that the product query fails. They run on the shared
    // Database connection, which the other tests use as well.
    QSqlQuery change(Database::getConnection());
    for (const QString& statement : sabotage)
        QVERIFY(change.exec(statement));
    script->queueBarcode("10.0.0.9", 4000, "789");
    tick();
    // The repair comes before the checks, because a failed check leaves the method at once and the
    // later tests would then run on the damaged catalogue.
    for (const QString& statement : repair)
        QVERIFY(change.exec(statement));
    QVERIFY(script->callsNamed("bSendProdNotFound").empty());
    QVERIFY(script->callsNamed("bSendPriceNew").empty());
    QVERIFY(script->callsNamed("bSendProdPriceZR40K").empty());
    QVERIFY(!logged("INFO", "789 - Codigo nao encontrado"));
    QCOMPARE(loggedCount("ERROR", line), 1);
    // A lookup can fail while the query is prepared or while it is executed, and each has its own
    // line. The expected one must be there once and the other not at all: when the prepare line is
    // expected, the execute line has to be missing, so a query that could not be prepared is not
    // run.
    const QString other =
        line.startsWith("7 ") ? "Execucao 7 da query falhou:" : "7 Preparo da query falhou:";
    QCOMPARE(loggedCount("ERROR", other), 0);
    QVERIFY(logged("ERROR", "Falha na consulta do codigo 789, nada enviado ao terminal 10.0.0.9"));
    // The scan itself is recorded.
    QCOMPARE(controller->terminalList().first()->ultimo_codigo_consultado, QString("789"));
}

// A product whose description is megabytes long (the import takes it) is answered like any
// other: the log carries a few KiB of it at most, marked as cut, the terminal what its line
// shows, and its tick is no longer than a normal one.
void ZuvControllerTest::hugeDescriptionCostsATickNoMore()
{
    // About ten million characters, with two blanks near the start so that the shortening and the
    // joining of blanks are seen together. The row is inserted with a bound value straight into
    // produto.
    const QString description = "Queijo  " + QString(10 * 1024 * 1024, QLatin1Char('x'));
    QSqlQuery insert(Database::getConnection());
    QVERIFY(insert.prepare("INSERT INTO produto (codigo, descricao, preco_varejo, preco_atacado, "
                           "pesoqtd, ncm, origem) VALUES ('5557', ?, 100, 0, 0, 0, 0)"));
    insert.addBindValue(description);
    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    QVERIFY(connectTerminal("10.0.0.11", 4000, "AA:00:00:00:00:11", "Z|1"));

    const auto timedTick = [this](const std::string& code) {
        script->queueBarcode("10.0.0.11", 4000, code);
        QElapsedTimer clock;
        clock.start();
        tick();
        return clock.elapsed();
    };
    // The first tick, on the same machine and terminal, serves as the measure for the second. The
    // log is cleared in between so that the length checks see the lines of the huge answer alone.
    const qint64 normal = timedTick("789");
    {
        QMutexLocker locker(&linesMutex);
        lines.clear();
    }
    const qint64 huge = timedTick("5557");
    // Removed before the checks, since the catalogue is shared and a failed check would otherwise
    // leave the product behind.
    QVERIFY(QSqlQuery(Database::getConnection()).exec("DELETE FROM produto WHERE codigo = '5557'"));

    const auto answers = script->callsNamed("bSendPriceNew");
    QCOMPARE(answers.size(), size_t(2));
    // The terminal's line holds 41 characters here: "Queijo " with one blank is 7, and 34 of the x
    // follow.
    const std::string shown = "Queijo " + std::string(34, 'x');
    QCOMPARE(QString::fromStdString(answers.back().args.at(1)), QString::fromStdString(shown));
    QMutexLocker locker(&linesMutex);
    QVERIFY(!lines.isEmpty());
    int cut = 0;
    for (const QString& line : qAsConst(lines)) {
        // The text itself may take up to 4096 characters, and the 200 are room for what the log
        // puts before and after it. On failure just the start is printed, as the line could be
        // megabytes long.
        QVERIFY2(line.size() < 4096 + 200, qPrintable(line.left(200)));
        cut += line.contains("cortado") ? 1 : 0;
    }
    QVERIFY(cut <= 2);
    // Compared with the normal tick, not with a fixed time, so a slow machine does not fail the
    // test. The second of margin absorbs chance delays.
    QVERIFY2(huge < normal + 1000,
             qPrintable(
                 QStringLiteral("a normal tick took %1 ms, this one %2 ms").arg(normal).arg(huge)));
}

void ZuvControllerTest::priceAnswerLogLinesInOrder_data()
{
    QTest::addColumn<int>("sendResult");
    QTest::addColumn<QStringList>("tail");
    QTest::addRow("sent") << 1 << QStringList({"INFO :: Envio de dados: 1"});
    QTest::addRow("send fails") << 0
                                << QStringList({"INFO :: Envio de dados: 0",
                                                "ERROR :: Erro no envio de dados para o terminal "
                                                "10.0.0.10"});
}

void ZuvControllerTest::priceAnswerLogLinesInOrder()
{
    QFETCH(int, sendResult);
    QFETCH(QStringList, tail);
    QVERIFY(connectTerminal("10.0.0.10", 4000, "AA:00:00:00:00:10", "Z|1"));
    {
        std::lock_guard<std::mutex> guard(script->lock);
        script->slot("10.0.0.10", 4000).sendResult = sendResult;
    }
    {
        // The connect above has already logged a version request. Clearing the lines makes sure
        // the ones checked belong to the answer.
        QMutexLocker locker(&linesMutex);
        lines.clear();
    }
    script->queueBarcode("10.0.0.10", 4000, "789");
    tick();
    // The four lines are logged twice, first numbered while the answer is put together and then
    // plain when it is sent. The version is asked after that, since it decides the form of the
    // call, and the result of the sending comes last, in tail.
    const QStringList expected =
        QStringList({"INFO :: Leitura de codigo de barras do terminal 10.0.0.10:4000: 789",
                     "INFO :: DADOS A SEREM ENVIADOS: ", "INFO :: QUANT. ITENS: 4",
                     "INFO :: LINHA1: Arroz tipo 1", "INFO :: LINHA2: 11,00",
                     "INFO :: LINHA3: 12,50",
                     "INFO :: LINHA4: ", "INFO :: Enviando dados para ZUV 10.0.0.10:4000",
                     "INFO :: Arroz tipo 1", "INFO :: 11,00", "INFO :: 12,50",
                     "INFO :: ", "INFO :: Solicitada versao do terminal 10.0.0.10",
                     "INFO :: Leitura de versao bem sucedida", "INFO :: Versao do ZUV: Z|1"}) +
        tail;
    const QString missing = missingInOrder(expected);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    // The query is stored whether or not the answer went out.
    QCOMPARE(stored().first()->ultimo_codigo_consultado, QString("789"));
}

void ZuvControllerTest::unreadableVersionAnswersWithFourLines()
{
    QVERIFY(connectTerminal("10.0.0.9", 4000, "AA:00:00:00:00:09"));
    {
        std::lock_guard<std::mutex> guard(script->lock);
        // Changed once the terminal is listed, so the record has a version but a fresh read fails.
        // sendPrice reads the version again for each answer, and without one it takes the
        // four-line call.
        script->slot("10.0.0.9", 4000).hasVersion = false;
    }
    {
        QMutexLocker locker(&linesMutex);
        lines.clear();
    }
    QVERIFY(controller->sendPrice("10.0.0.9", 4000, "a", "b", "c", "d"));
    QCOMPARE(script->callsNamed("bSendPriceNew").size(), size_t(1));
    QVERIFY(logged("INFO", "Enviando dados para ZUV 10.0.0.9:4000"));
    QVERIFY(logged("INFO", "Solicitada versao do terminal 10.0.0.9"));
    QVERIFY(logged("ERROR", "Falha na leitura de versao"));
    QVERIFY(logged("INFO", "Versao do ZUV: "));
    QVERIFY(logged("INFO", "Envio de dados: 1"));
    QStringList order;
    {
        QMutexLocker locker(&linesMutex);
        // Keeps what follows the level, closing quote included, which is why the expected texts
        // end in one. Unlike missingInOrder() this compares the first five lines exactly, so
        // another line between them would fail the test.
        for (const QString& line : qAsConst(lines))
            order.append(line.section(" :: ", 1));
    }
    QCOMPARE(order.mid(0, 5),
             QStringList({"Enviando dados para ZUV 10.0.0.9:4000'", "a'", "b'", "c'", "d'"}));
}

// Events are matched to a record by IP alone and the first listed one is taken. With two MACs
// behind one address, a scan, a disconnect and a removal that belong to port 4001 act on the
// record of port 4000. A change of the lookup would show here first.
void ZuvControllerTest::twoTerminalsWithOneIpActOnTheFirst()
{
    Terminal* first = connectTerminal("10.0.1.1", 4000, "AA:00:00:00:01:01");
    Terminal* second = connectTerminal("10.0.1.1", 4001, "AA:00:00:00:01:02");
    QVERIFY(first && second && first != second);

    script->queueBarcode("10.0.1.1", 4001, "789");
    tick();
    QCOMPARE(first->ultimo_codigo_consultado, QString("789"));
    QVERIFY(second->ultimo_codigo_consultado.isEmpty());

    script->queueDisconnect("10.0.1.1", 4001);
    tick();
    QVERIFY(first->desconectado);
    QVERIFY(!second->desconectado);

    controller->terminalRemovidoPeloUsuario("10.0.1.1");
    QCOMPARE(controller->terminalList(), QList<Terminal*>({second}));
}

// The record stays listed after a disconnect: it is marked, given a time and stored, and reported
// once through each of the two signals. The scan at the end has to clear the mark on the same
// object without adding a second record.
void ZuvControllerTest::disconnectMarksAndStoresTheRecord()
{
    Terminal* terminal = connectTerminal("10.0.1.2", 4000, "AA:00:00:00:01:03");
    QVERIFY(terminal);
    QSignalSpy disconnected(controller.get(), &ZuvController::terminalDesconectado);
    QSignalSpy changed(controller.get(), &ZuvController::terminaisChanged);
    script->queueDisconnect("10.0.1.2", 4000);
    tick();
    QCOMPARE(disconnected.size(), 1);
    QCOMPARE(disconnected.first().first().value<Terminal*>(), terminal);
    QCOMPARE(changed.size(), 1);
    QVERIFY(terminal->desconectado);
    QVERIFY(terminal->ultima_desconexao.isValid());
    QVERIFY(logged("INFO", "Terminal desconectado: 10.0.1.2:4000"));
    const QList<Terminal*> rows = stored();
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows.first()->desconectado);
    QVERIFY(rows.first()->ultima_desconexao.isValid());

    // A barcode from it now connects it again before the answer.
    script->queueBarcode("10.0.1.2", 4000, "789");
    tick();
    QTRY_COMPARE(script->callsNamed("bSendPriceNew").size(), size_t(1));
    QVERIFY(!terminal->desconectado);
    QCOMPARE(controller->terminalList().size(), 1);
}

// The disconnect is logged before it matters whether the terminal is known. With no record for the
// address there is nothing to mark, so neither signal is emitted and views are not refreshed for
// nothing.
void ZuvControllerTest::disconnectOfUnlistedTerminalEmitsNothing()
{
    QSignalSpy disconnected(controller.get(), &ZuvController::terminalDesconectado);
    QSignalSpy changed(controller.get(), &ZuvController::terminaisChanged);
    script->queueDisconnect("10.9.9.9", 4000);
    tick();
    QVERIFY(logged("INFO", "Terminal desconectado: 10.9.9.9:4000"));
    QCOMPARE(disconnected.size(), 0);
    QCOMPARE(changed.size(), 0);
}

void ZuvControllerTest::receiverSpinningEventsDuringDisconnect()
{
    Terminal* first = connectTerminal("10.0.1.3", 4000, "AA:00:00:00:01:04");
    QVERIFY(first);
    controller->setConnectWait(50);
    script->setSlot("10.0.1.4", 4000, slotWith("AA:00:00:00:01:05", "Z|1"));
    script->queueConnect("10.0.1.4", 4000);
    tick(); // the connect task now hands its steps to this thread
    QSignalSpy connected(controller.get(), &ZuvController::terminalConectado);
    bool spun = false;
    // The receiver runs an event loop inside the signal, in the middle of the controller's tick.
    // Steps that the connect task has queued for this thread can run there and change the list of
    // terminals while the disconnect is being handled. Afterwards both terminals must be listed
    // and the first still marked.
    connect(controller.get(), &ZuvController::terminalDesconectado, this, [&] {
        QTest::qWait(300); // as a modal dialog would
        spun = true;
    });
    script->queueDisconnect("10.0.1.3", 4000);
    tick();
    QVERIFY(spun);
    QVERIFY(connected.wait(5000));
    QCOMPARE(controller->terminalList().size(), 2);
    QVERIFY(first->desconectado);
}

void ZuvControllerTest::initialisation_data()
{
    QTest::addColumn<bool>("bound");
    QTest::addColumn<int>("initResult");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("disconnectedReports");
    QTest::addRow("library initialised")
        << true << 1 << true << QStringList({"bInitialize", "vGetMsgWinReceiveDataZR"}) << 2;
    // If the library refuses, the stored terminals are still loaded, marked and reported, but the
    // window messages are not asked for. With bInitialize unbound init() gives up sooner: nothing
    // is called, loaded or reported.
    QTest::addRow("library refuses") << true << 0 << false << QStringList({"bInitialize"}) << 2;
    QTest::addRow("bInitialize missing") << false << 1 << false << QStringList() << 0;
}

void ZuvControllerTest::initialisation()
{
    QFETCH(bool, bound);
    QFETCH(int, initResult);
    QFETCH(bool, expected);
    QFETCH(QStringList, calls);
    QFETCH(int, disconnectedReports);
    Terminal first;
    first.mac = "AA:00:00:00:02:01";
    first.ip = "10.0.2.1";
    Terminal second;
    second.mac = "AA:00:00:00:02:02";
    second.ip = "10.0.2.2";
    // The rows are in the table before the controller under test is made, since it reads the
    // stored terminals from there.
    QVERIFY(catalogue->insertTerminal(&first));
    QVERIFY(catalogue->insertTerminal(&second));

    TerminalLinkApi table = api;
    if (!bound)
        table.bInitialize = nullptr;
    controller = makeController(table);
    // The assignment above destroyed the controller made by init(), whose destructor calls
    // bTerminate. The reset drops that call, which would otherwise come first in the list compared
    // below, and it has to come before initResult is set or it would undo it.
    script->reset();
    script->initResult = initResult;
    QSignalSpy disconnected(controller.get(), &ZuvController::terminalDesconectado);
    QSignalSpy changed(controller.get(), &ZuvController::terminaisChanged);
    QCOMPARE(controller->init(WId(42)), expected);
    QCOMPARE(toList(script->callNames()), calls);
    QCOMPARE(disconnected.size(), disconnectedReports);
    QCOMPARE(changed.size(), bound ? 1 : 0);
    QCOMPARE(controller->terminalList().size(), disconnectedReports);
    for (Terminal* terminal : controller->terminalList())
        QVERIFY(terminal->desconectado);
    // The window handle reaches the library unchanged, recorded as decimal text.
    if (bound)
        QCOMPARE(script->callsNamed("bInitialize").front().args.front(), std::string("42"));
}

void ZuvControllerTest::initMarksStoredTerminalsDisconnected()
{
    // With nothing stored: no disconnect report, one change report.
    QSignalSpy disconnected(controller.get(), &ZuvController::terminalDesconectado);
    QSignalSpy changed(controller.get(), &ZuvController::terminaisChanged);
    QVERIFY(controller->init(WId(0)));
    QCOMPARE(disconnected.size(), 0);
    QCOMPARE(changed.size(), 1);
    QVERIFY(controller->terminalList().isEmpty());
}

// An IP that is not listed changes nothing and is not reported, while a listed one leaves the list
// with one change report.
void ZuvControllerTest::removalByOperator()
{
    Terminal* terminal = connectTerminal("10.0.3.1", 4000, "AA:00:00:00:03:01");
    QVERIFY(terminal);
    QSignalSpy changed(controller.get(), &ZuvController::terminaisChanged);
    controller->terminalRemovidoPeloUsuario("10.0.3.99");
    QCOMPARE(changed.size(), 0);
    QCOMPARE(controller->terminalList().size(), 1);
    controller->terminalRemovidoPeloUsuario("10.0.3.1");
    QCOMPARE(changed.size(), 1);
    QVERIFY(controller->terminalList().isEmpty());
    // The record lives on for the views that still hold it; a later connect lists anew.
    QCOMPARE(terminal->ip, QString("10.0.3.1"));
    Terminal* again = connectTerminal("10.0.3.1", 4000, "AA:00:00:00:03:01");
    // Comparing the pointers means something because the removed record has not been freed: its
    // address cannot have been used again for the new one.
    QVERIFY(again && again != terminal);
    QCOMPARE(controller->terminalList().size(), 1);
}

void ZuvControllerTest::overlappingConnectsKeepOneRecord_data()
{
    QTest::addColumn<bool>("macReadable");
    QTest::addRow("found by MAC") << true;
    QTest::addRow("found by IP") << false;
}

void ZuvControllerTest::overlappingConnectsKeepOneRecord()
{
    QFETCH(bool, macReadable);
    // The wait and the 30 connects, fewer than a tick's 32, let many tasks overlap. Each has to
    // find or create the record for the same terminal, and two that both found none would list it
    // twice.
    controller->setConnectWait(30);
    const int connects = 30;
    for (int i = 0; i < connects; ++i) {
        // Each connect has its own port, 5000 to 5029, and a firmware equal to its index. The mix
        // shows whether the record and the row end up with the values of one and the same connect.
        // With the MAC unreadable the placeholder says nothing, and the record is found by its IP.
        StandInSlot slot = slotWith("AA:00:00:00:04:01", "ZUV5000|" + std::to_string(i));
        slot.hasMac = macReadable;
        script->setSlot("10.0.4.1", uint16_t(5000 + i), slot);
        script->queueConnect("10.0.4.1", uint16_t(5000 + i));
    }
    QSignalSpy connected(controller.get(), &ZuvController::terminalConectado);
    tick();
    // Reads on this thread while the tasks run must see whole records.
    QElapsedTimer clock;
    clock.start();
    // qWait() runs the event loop, without which the steps the tasks hand to this thread would not
    // be carried out and the loop would just run out its 20 s.
    while (connected.size() < connects && clock.elapsed() < 20000) {
        for (Terminal* t : controller->terminalList()) {
            QVERIFY(t->ip == "10.0.4.1");
            QVERIFY(t->port.toInt() >= 5000 && t->port.toInt() < 5000 + connects);
        }
        QTest::qWait(5);
    }
    QCOMPARE(connected.size(), connects);
    QCOMPARE(controller->terminalList().size(), 1);
    Terminal* terminal = controller->terminalList().first();
    for (const QList<QVariant>& report : qAsConst(connected))
        QCOMPARE(report.first().value<Terminal*>(), terminal);
    QVERIFY(!terminal->desconectado);
    QCOMPARE(terminal->mac, QString(macReadable ? "AA:00:00:00:04:01" : "0:0:0:0:0:0"));
    // Which connect finishes last is open, so the row is compared with the record and not with
    // fixed values. An older write that overtook a newer one would leave them different.
    const QList<Terminal*> rows = stored();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->mac, terminal->mac);
    QCOMPARE(rows.first()->port, terminal->port);
    QCOMPARE(rows.first()->versao_firmware, terminal->versao_firmware);
}

void ZuvControllerTest::busyTerminalsDoNotStarveTheOthers()
{
    // Two terminals scan again as soon as they are answered, ahead of every other code.
    for (int i = 1; i <= 7; ++i) {
        const std::string ip = "10.0.6." + std::to_string(i);
        QVERIFY(connectTerminal(ip, 4000, "AA:00:00:00:06:0" + std::to_string(i)));
    }
    for (int i = 1; i <= 2; ++i) {
        StandInSlot busy = slotWith("AA:00:00:00:06:0" + std::to_string(i), "Z|1");
        // The library queues this code again as soon as the terminal is answered, ahead of the
        // codes waiting. A controller that went on taking the first code would spend its whole
        // tick on these two.
        busy.rescanCode = "789";
        script->setSlot("10.0.6." + std::to_string(i), 4000, busy);
        script->queueBarcode("10.0.6." + std::to_string(i), 4000, "789");
    }
    for (int i = 3; i <= 7; ++i)
        script->queueBarcode("10.0.6." + std::to_string(i), 4000, "12345");
    auto answersTo = [&](int i) {
        const std::string to = "10.0.6." + std::to_string(i) + ":4000";
        int count = 0;
        for (const StandInCall& call : script->callsNamed("bSendPriceNew"))
            count += call.args.front() == to ? 1 : 0;
        return count;
    };
    for (int ticks = 0; ticks < 2; ++ticks)
        tick();
    // One code each must be answered within the two ticks, exactly once, whatever the two busy
    // terminals do meanwhile.
    for (int i = 3; i <= 7; ++i)
        QVERIFY2(answersTo(i) == 1, qPrintable(QString("terminal %1: %2").arg(i).arg(answersTo(i))));
    // The busy ones are still served, and no tick takes more than its 32 codes.
    QVERIFY(answersTo(1) >= 2 && answersTo(2) >= 2);
    // Per tick the limit is 32 codes and one more call that finds nothing, so two ticks make 66
    // calls at most.
    QVERIFY(script->callsNamed("bReceiveBarcode").size() <= size_t(2 * 33));
}

// A terminal's codes that were not answered yet give way to its newer one: it is never shown
// an older scan after a newer one, and no codes pile up behind a terminal that floods.
void ZuvControllerTest::onlyTheNewestCodeOfATerminalIsAnswered_data()
{
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QStringList>("before"); // the terminal's codes before the first tick
    QTest::addColumn<int>("others");         // listed terminals with one code each after them
    QTest::addColumn<QStringList>("after");  // its codes after the first tick
    QTest::addColumn<QStringList>("shown");  // the products it is answered with, in order

    // The first tick answers 111 and leaves 555 waiting behind the codes of the 31 other
    // terminals. When 333 arrives before the second tick it takes the place of 555, so Cafe and
    // Pao are shown and Leite is not.
    QTest::addRow("newer code replaces the one waiting its turn")
        << true << QStringList({"111", "555"}) << 31 << QStringList({"333"})
        << QStringList({"Cafe", "Pao"});
    QStringList flood({"111"});
    for (int i = 0; i < 40; ++i)
        flood.append("555");
    flood.append("333");
    // 42 codes are queued at once: the 111 is answered, the 40 of 555 give way one after the
    // other, and the last, 333, is answered next.
    QTest::addRow("codes of a flooding terminal do not pile up")
        << true << flood << 0 << QStringList() << QStringList({"Cafe", "Pao"});
    // 111 starts the connect and is kept until it has ended. 555 and 333 come in meanwhile and
    // replace it in turn, so the terminal's first answer is for 333.
    QTest::addRow("codes parked while the terminal connects")
        << false << QStringList({"111"}) << 0 << QStringList({"555", "333"})
        << QStringList({"Pao"});
}

void ZuvControllerTest::onlyTheNewestCodeOfATerminalIsAnswered()
{
    QFETCH(bool, listed);
    QFETCH(QStringList, before);
    QFETCH(int, others);
    QFETCH(QStringList, after);
    QFETCH(QStringList, shown);
    const std::string ip = "10.0.20.1";
    for (int i = 1; i <= others; ++i) {
        const std::string other = "10.0.20." + std::to_string(100 + i);
        QVERIFY(connectTerminal(other, 4000, "AA:00:00:00:20:" + std::to_string(10 + i)));
    }
    StandInSlot slot = slotWith("AA:00:00:00:20:01", "ZUV5000|1.0");
    if (listed) {
        QVERIFY(connectTerminal(ip, 4000, slot.mac));
    } else {
        // Its version comes in a while after it connected.
        controller->setConnectWait(3000);
        // 600 ms are ample for the two ticks below, so all three codes are in before the connect
        // ends. The wait of 3000 ms is longer still, which lets the version end it.
        slot.versionFromMs = StandInScript::nowMs() + 600;
        script->setSlot(ip, 4000, slot);
    }
    for (const QString& code : before)
        script->queueBarcode(ip, 4000, code.toStdString());
    for (int i = 1; i <= others; ++i)
        script->queueBarcode("10.0.20." + std::to_string(100 + i), 4000, "789");
    tick();
    for (const QString& code : after)
        script->queueBarcode(ip, 4000, code.toStdString());
    tick();
    QTRY_COMPARE_WITH_TIMEOUT(pricesSentTo(ip + ":4000").size(), shown.size(), 10000);
    // The wait above stops at the expected number of answers and would not notice one too many.
    // Two more ticks and a pause give a wrongly kept code the chance to be sent before the lists
    // are compared.
    tick();
    tick();
    QTest::qWait(100);
    QCOMPARE(pricesSentTo(ip + ":4000"), shown);
    // The codes that gave way were taken out of the library as well. Left there, they would come
    // up again in a later tick.
    QCOMPARE(script->pendingBarcodes(), size_t(0));
}

// 50 terminals scanning before every tick, in the library's order (lowest slot first):
// with 32 answers a tick, each one's turn comes within two ticks.
void ZuvControllerTest::waitingTerminalsAreServedInTurn()
{
    constexpr int terminals = 50;
    auto address = [](int i) { return "10.0.21." + std::to_string(i); };
    for (int i = 1; i <= terminals; ++i)
        QVERIFY(connectTerminal(address(i), 4000, "AA:00:00:00:21:" + std::to_string(10 + i)));
    // One element more than there are terminals, as these count from 1 and index 0 stays unused.
    // The -1 stands for a turn just before tick 0: at tick 0 the distance is 1 and passes, at tick
    // 1 it is 2 and fails for a terminal not answered yet.
    std::vector<int> lastAnswered(terminals + 1, -1);
    std::vector<size_t> answers(terminals + 1, 0);
    constexpr int ticks = 8;
    for (int t = 0; t < ticks; ++t) {
        // Each terminal scans into its own fixed slot, so the low numbers come first in each
        // round. Serving in that order would answer 1 to 32 in each tick and leave 33 to 50
        // waiting for good.
        for (int i = 1; i <= terminals; ++i)
            script->scanInSlot(i, address(i), 4000, i % 2 ? "789" : "12345");
        tick();
        for (int i = 1; i <= terminals; ++i) {
            // Counts the answers since the start of the test. A number higher than the remembered
            // one means that the terminal had its turn in this tick.
            const size_t now = size_t(pricesSentTo(address(i) + ":4000").size());
            if (now > answers[size_t(i)]) {
                answers[size_t(i)] = now;
                lastAnswered[size_t(i)] = t;
            }
            QVERIFY2(t - lastAnswered[size_t(i)] < 2,
                     qPrintable(QString("terminal %1 waited past tick %2").arg(i).arg(t)));
        }
    }
}

void ZuvControllerTest::disconnectDuringConnectIsKept_data()
{
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("sameTick");
    QTest::addColumn<int>("disconnectPort");
    QTest::addColumn<bool>("connected");
    QTest::addRow("new terminal leaves during its wait") << false << false << 4000 << false;
    QTest::addRow("listed terminal leaves during its wait") << true << false << 4000 << false;
    // The library never reports a connect of a connection that has ended: a disconnect taken
    // before the connect is of an older connection.
    QTest::addRow("earlier disconnect of the same port") << false << true << 4000 << true;
    QTest::addRow("old connection gone, new one stays") << true << true << 3999 << true;
}

void ZuvControllerTest::disconnectDuringConnectIsKept()
{
    QFETCH(bool, listed);
    QFETCH(bool, sameTick);
    QFETCH(int, disconnectPort);
    QFETCH(bool, connected);
    const std::string ip = "10.0.7.1";
    // A listed terminal has a finished connection on port 3999 behind it. That is why its record
    // already has a time of disconnection, which must survive even where the new connection stays
    // up.
    if (listed) {
        QVERIFY(connectTerminal(ip, 3999, "AA:00:00:00:07:01"));
        script->queueDisconnect(ip, 3999);
        tick();
    }
    // Its version answer comes in 400 ms after it connected: until then the connect waits.
    controller->setConnectWait(sameTick ? 0 : 3000);
    StandInSlot slot = slotWith("AA:00:00:00:07:01", "Z|1");
    slot.versionFromMs = sameTick ? 0 : StandInScript::nowMs() + 400;
    script->setSlot(ip, 4000, slot);
    // Created after the setup above, so the reports of the first connect and disconnect are not
    // counted.
    QSignalSpy changed(controller.get(), &ZuvController::terminaisChanged);
    script->queueConnect(ip, 4000);
    if (sameTick) {
        // Disconnects are taken before connects, though this one came after its connect.
        script->queueDisconnect(ip, uint16_t(disconnectPort));
        tick();
    } else {
        tick();
        // The MAC read shows that the task has started and is now waiting for the version, so the
        // disconnect falls into that wait. For a listed terminal the earlier connect has read the
        // MAC once already, hence 2.
        QTRY_COMPARE(script->callsNamed("GetMacAddress").size(), size_t(listed ? 2 : 1));
        script->queueDisconnect(ip, uint16_t(disconnectPort));
        tick();
    }
    // Waits for the connect to get past its version before the result is checked. Otherwise the
    // mark could still be missing, or be overwritten by the end of the connect.
    QTRY_COMPARE(loggedCount("INFO", "Leitura de versao bem sucedida"), listed ? 2 : 1);
    // The connect's end reports a change, and so does the disconnect of a listed terminal.
    QTRY_COMPARE(changed.size(), listed ? 2 : 1);
    QTRY_COMPARE(controller->terminalList().size(), 1);
    Terminal* terminal = controller->terminalList().first();
    QCOMPARE(terminal->desconectado, !connected);
    // The time is set if this connection ended or if an earlier one did. A new terminal whose
    // connection stays up has none.
    QCOMPARE(terminal->ultima_desconexao.isValid(), !connected || listed);
    const QList<Terminal*> rows = stored();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->desconectado, !connected);
    QCOMPARE(rows.first()->ultima_desconexao.isValid(), terminal->ultima_desconexao.isValid());
}

void ZuvControllerTest::reconnectFromTheSamePortStaysConnected_data()
{
    QTest::addColumn<bool>("endTakenTickBefore");
    QTest::addRow("old end taken a tick before the new connect") << true;
    QTest::addRow("old end taken in the tick of the new connect") << false;
}

// A terminal resets and comes back from its old address and port: the end of its old
// connection is not read as the end of the new one.
void ZuvControllerTest::reconnectFromTheSamePortStaysConnected()
{
    QFETCH(bool, endTakenTickBefore);
    const std::string ip = "10.0.7.2";
    Terminal* terminal = connectTerminal(ip, 4000, "AA:00:00:00:07:02");
    QVERIFY(terminal);
    // The wait keeps the new connect open for a moment, so an end that was wrongly tied to it
    // would have time to mark the record.
    controller->setConnectWait(100);
    QSignalSpy connected(controller.get(), &ZuvController::terminalConectado);
    script->queueDisconnect(ip, 4000);
    // Either way the old end is taken before the new connect. In the first case the record is
    // already marked when the connect is queued, in the second both are handled in one tick.
    if (endTakenTickBefore) {
        tick();
        QVERIFY(terminal->desconectado);
    }
    script->queueConnect(ip, 4000);
    tick();
    QVERIFY(connected.wait(5000));
    QCOMPARE(connected.first().first().value<Terminal*>(), terminal);
    QVERIFY(!terminal->desconectado);
    QVERIFY(logged("INFO", "Terminal desconectado: 10.0.7.2:4000"));
    QCOMPARE(controller->terminalList().size(), 1);
    const QList<Terminal*> rows = stored();
    QCOMPARE(rows.size(), 1);
    QVERIFY(!rows.first()->desconectado);
}

void ZuvControllerTest::eventsWithoutTerminalAddressMakeNoRecord_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("kind");
    QTest::addRow("connect from 255.255.255.255") << "255.255.255.255" << "connect";
    QTest::addRow("connect from 0.0.0.0") << "0.0.0.0" << "connect";
    QTest::addRow("barcode from 255.255.255.255") << "255.255.255.255" << "barcode";
    QTest::addRow("barcode from 0.0.0.0") << "0.0.0.0" << "barcode";
}

void ZuvControllerTest::eventsWithoutTerminalAddressMakeNoRecord()
{
    QFETCH(QString, ip);
    QFETCH(QString, kind);
    // The address would answer with a proper MAC and version, so a connect that was let through
    // would really list a terminal and not just fail unnoticed.
    script->setSlot(ip.toStdString(), 0, slotWith("AA:00:00:00:08:01", "Z|1"));
    QSignalSpy changed(controller.get(), &ZuvController::terminaisChanged);
    if (kind == "connect")
        script->queueConnect(ip.toStdString(), 0);
    else
        script->queueBarcode(ip.toStdString(), 0, "789");
    tick();
    // A connect that ran would have read the MAC at once; give it the time of a few ticks.
    QTest::qWait(300);
    tick();
    QVERIFY(script->callsNamed("GetMacAddress").empty());
    QVERIFY(controller->terminalList().isEmpty());
    QVERIFY(stored().isEmpty());
    QCOMPARE(changed.size(), 0);
}

// Another program holds the catalogue's write lock: a listed terminal is still answered and a
// new one connected and let go meanwhile; their rows are written, in order, once it is free.
void ZuvControllerTest::rowWritesWaitForTheLockWhileAnswersGoOut()
{
    Terminal* listed = connectTerminal("10.0.6.1", 4000, "AA:00:00:00:06:01");
    QVERIFY(listed);
    // Lets the row of the first terminal be written before the lock is taken. Its later codes are
    // then updates that have to wait, next to the insert for the second terminal.
    controller->waitForStores();

    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                   QStringLiteral("test-lock-holder"));
    other.setDatabaseName(QStringLiteral("zuv5000.db"));
    QVERIFY(other.open());
    QSqlQuery hold(other);
    // BEGIN IMMEDIATE takes SQLite's write lock at once instead of at the first change. Other
    // connections can still read, so price lookups go on while each row write is held up.
    QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));

    QSignalSpy connected(controller.get(), &ZuvController::terminalConectado);
    QSignalSpy disconnected(controller.get(), &ZuvController::terminalDesconectado);
    script->setSlot("10.0.6.2", 4000, slotWith("AA:00:00:00:06:02", "ZUV5000|2.0"));
    script->queueConnect("10.0.6.2", 4000);
    script->queueBarcode("10.0.6.1", 4000, "789");
    tick();
    QCOMPARE(script->callsNamed("bSendPriceNew").size(), size_t(1));
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
    script->queueDisconnect("10.0.6.2", 4000);
    tick();
    QCOMPARE(disconnected.size(), 1);
    script->queueBarcode("10.0.6.1", 4000, "12345");
    tick();
    QCOMPARE(script->callsNamed("bSendPriceNew").size(), size_t(2));

    QVERIFY(hold.exec(QStringLiteral("COMMIT")));
    hold.finish();
    other.close();
    // Writes still queued are done before the controller goes.
    controller.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("test-lock-holder"));

    const QList<Terminal*> rows = stored();
    QCOMPARE(rows.size(), 2);
    for (const Terminal* row : rows) {
        if (row->mac == "AA:00:00:00:06:01") {
            // The scans of 789 and 12345 both fell into the locked time. The row must hold the
            // second, so writes that waited may not end with the older one.
            QCOMPARE(row->ultimo_codigo_consultado, QString("12345"));
            QVERIFY(!row->desconectado);
        } else {
            QCOMPARE(row->mac, QString("AA:00:00:00:06:02"));
            QCOMPARE(row->versao, QString("ZUV5000"));
            QVERIFY(row->ultima_conexao.isValid());
            QVERIFY(row->desconectado);
            QVERIFY(row->ultima_desconexao.isValid());
        }
    }
}

// Another connection holding the catalogue's write lock, as another program would.
struct ZuvControllerTest::LockHolder
{
    QSqlDatabase db;
    std::unique_ptr<QSqlQuery> query;

    // Returns false if the file cannot be opened or the lock not be had, for instance because the
    // controller is writing at that moment. Tests take it before they connect a terminal.
    bool take()
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lock-holder"));
        db.setDatabaseName(QStringLiteral("zuv5000.db"));
        if (!db.open())
            return false;
        query = std::make_unique<QSqlQuery>(db);
        return query->exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    // A second call, as from the destructor after an explicit release, finds query null and
    // returns. Nothing was changed under the lock, so the transaction is rolled back.
    void release()
    {
        if (!query)
            return;
        query->exec(QStringLiteral("ROLLBACK"));
        // Qt wants a connection unused when it is removed. The query goes first, then the handle
        // is replaced with an empty one, and removeDatabase() comes last. This also frees the name
        // for the next test that takes the lock.
        query.reset();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("lock-holder"));
    }
    ~LockHolder() { release(); }
};

// A terminal that connected while the lock was held has its row written once it is free,
// with its newest fields; meanwhile no more than one write a terminal waits.
void ZuvControllerTest::rowsFailedUnderTheLockAreWrittenOnceItIsFree()
{
    LockHolder lock;
    QVERIFY(lock.take());
    QVERIFY(connectTerminal("10.0.22.1", 4000, "AA:00:00:00:22:01"));
    // The first insert gives up on the lock after a time and logs an error with this beginning.
    // Waiting for the line puts the test in the state it is about: a row that has failed, not one
    // that is merely queued.
    auto insertFailed = [this] {
        QMutexLocker locker(&linesMutex);
        return !lines.filter("ERROR :: Falha em insertTerminal: ").isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(insertFailed(), 20000);
    // 20 codes are answered one per tick while no row can be written. The last index, 19, is odd,
    // so 789 is the newest code and the one the row must end up with.
    for (int i = 0; i < 20; ++i) {
        script->queueBarcode("10.0.22.1", 4000, i % 2 ? "789" : "12345");
        tick();
    }
    QCOMPARE(pricesSentTo("10.0.22.1:4000").size(), 20);
    // The terminal's changes are joined in one waiting write that carries the newest fields. One
    // write per scan would leave twenty here.
    QVERIFY(controller->pendingStores() <= 1);
    lock.release();
    // Asks the catalogue directly, because stored() would wait for the writes and could hide a
    // retry that does not start by itself.
    QTRY_COMPARE_WITH_TIMEOUT(catalogue->getTerminais().size(), 1, 20000);
    const QList<Terminal*> rows = stored();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->mac, QString("AA:00:00:00:22:01"));
    QCOMPARE(rows.first()->ultimo_codigo_consultado, QString("789"));
    QVERIFY(!rows.first()->desconectado);
}

// Shutdown does not wait for the lock row by row: one short try, then an error line that
// names every terminal whose row was not written.
void ZuvControllerTest::shutdownUnderAHeldLockEndsAndNamesTheRowsNotWritten()
{
    LockHolder lock;
    QVERIFY(lock.take());
    constexpr int terminals = 10;
    for (int i = 1; i <= terminals; ++i)
        QVERIFY(connectTerminal("10.0.23." + std::to_string(i), 4000,
                                "AA:00:00:00:23:" + std::to_string(10 + i)));
    QElapsedTimer clock;
    clock.start();
    // The lock is still held here, so none of the ten rows can be written and the destructor has
    // to end without them.
    controller.reset();
    // Row by row, the old wait for the lock took more than five seconds each.
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    QString lost;
    {
        QMutexLocker locker(&linesMutex);
        for (const QString& line : qAsConst(lines)) {
            if (line.contains("ERROR :: Terminais nao gravados no banco de dados ao encerrar: "))
                lost = line;
        }
    }
    for (int i = 1; i <= terminals; ++i)
        QVERIFY2(lost.contains(QString("AA:00:00:00:23:%1 (10.0.23.%2:4000)").arg(10 + i).arg(i)),
                 qPrintable(lost));
    lock.release();
    // With the controller gone this reads the table as it is. It is empty, so the rows named in
    // the log were really not written.
    QVERIFY(stored().isEmpty());
}

// A connect waits for the version only until it is in, and not at all for a connection that
// is gone; the wait here is far longer than the test waits.
void ZuvControllerTest::connectEndsAsSoonAsItCan_data()
{
    QTest::addColumn<bool>("present");
    QTest::addRow("version comes in") << true;
    QTest::addRow("connection already gone") << false;
}

void ZuvControllerTest::connectEndsAsSoonAsItCan()
{
    QFETCH(bool, present);
    controller->setConnectWait(60000);
    // In the other case no slot is set, so the library knows no connection at that address when
    // the task asks for its version.
    if (present) {
        StandInSlot slot = slotWith("AA:00:00:00:24:01", "ZUV5000|3.1");
        slot.versionFromMs = StandInScript::nowMs() + 300;
        script->setSlot("10.0.24.1", 4000, slot);
    }
    QSignalSpy connected(controller.get(), &ZuvController::terminalConectado);
    QSignalSpy disconnected(controller.get(), &ZuvController::terminalDesconectado);
    script->queueConnect("10.0.24.1", 4000);
    tick();
    // Makes sure the task has reached its version reads before the controller is destroyed.
    // Otherwise it might still be queued, and the short shutdown would prove nothing about the
    // wait.
    QTRY_VERIFY(!script->callsNamed("GetZuvVersion").empty());
    if (present) {
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 15000);
        QCOMPARE(connected.first().first().value<Terminal*>()->versao, QString("ZUV5000"));
    }
    // The destructor waits for every connect task.
    QElapsedTimer clock;
    clock.start();
    controller.reset();
    // Far below the 60 s of the connect wait, so a task that slept through it would be noticed,
    // with plenty of room for a slow machine.
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    // A connection that was gone before it was listed leaves nothing behind: no connect report, no
    // disconnect report and no row.
    QCOMPARE(connected.size(), present ? 1 : 0);
    QCOMPARE(disconnected.size(), 0);
    QCOMPARE(stored().size(), present ? 1 : 0);
}

// 100 connects of terminals whose version does not come fill the pool and its queue: the
// connect that a new terminal's code waits for takes the first thread that is free.
void ZuvControllerTest::codeOfANewTerminalIsConnectedAheadOfQueuedConnects()
{
    controller->setConnectWait(8000);
    constexpr int silent = 100;
    for (int i = 1; i <= silent; ++i) {
        const std::string ip = "10.0.25." + std::to_string(i);
        StandInSlot slot = slotWith("AA:00:00:00:25:" + std::to_string(10 + i), "Z|1");
        // The first one's version comes in after 3 s: its thread is the first to be free.
        slot.versionFromMs = StandInScript::nowMs() + (i == 1 ? 3000 : 3600 * 1000);
        script->setSlot(ip, 4000, slot);
        script->queueConnect(ip, 4000);
    }
    // 100 connects at 32 a tick need four ticks to be taken from the library. The pool runs 50 of
    // them and the rest wait in its queue.
    for (int t = 0; t < 4; ++t)
        tick();
    // 50 MAC reads mean that each thread has a task and is now waiting for a version. The code of
    // the new terminal is queued only then, behind 50 connects.
    QTRY_COMPARE(script->callsNamed("GetMacAddress").size(), size_t(50));
    script->setSlot("10.0.26.1", 4000, slotWith("AA:00:00:00:26:01", "ZUV5000|1.0"));
    script->queueBarcode("10.0.26.1", 4000, "789");
    tick();
    QTRY_COMPARE_WITH_TIMEOUT(pricesSentTo("10.0.26.1:4000").size(), 1, 20000);
    const auto macReads = script->callsNamed("GetMacAddress");
    QVERIFY(macReads.size() > size_t(50));
    // Index 50 is the 51st MAC read, the first one after the threads were filled. It must be the
    // new terminal's, not that of a connect queued earlier.
    QCOMPARE(macReads.at(50).args.front(), std::string("10.0.26.1"));
}

void ZuvControllerTest::destructorWaitsForConnectTasks()
{
    controller->setConnectWait(3000);
    // The task waits for a version answer that comes in 1.5 s after it started.
    StandInSlot slot = slotWith("AA:00:00:00:05:01", "Z|1");
    slot.versionFromMs = StandInScript::nowMs() + 1500;
    script->setSlot("10.0.5.1", 4000, slot);
    script->queueConnect("10.0.5.1", 4000);
    tick();
    // Gives the task time to start and to read the MAC, so the destructor meets a running connect
    // and not a queued one.
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    controller.reset();
    // The version is due 1500 ms after the slot was set and about 100 ms have gone by, so some
    // 1400 remain. 1200 leaves a margin and still shows that the destructor waited.
    QVERIFY(clock.elapsed() >= 1200);
    QVERIFY(!script->callsNamed("GetZuvVersion").empty());
    // The connect was finished in full during shutdown: the record was listed and its row written
    // with the model from "Z|1".
    const QList<Terminal*> rows = stored();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first()->versao, QString("Z"));
}

void ZuvControllerTest::shutdownDropsQueuedConnects()
{
    // 60 connects on a pool of 50 threads: 10 wait in its queue when the program quits.
    // Their version answers never come: each task waits its whole wait.
    controller->setConnectWait(1500);
    for (int i = 0; i < 60; ++i) {
        const std::string ip = "10.0.9." + std::to_string(i + 1);
        StandInSlot slot = slotWith("AA:00:00:00:09:" + std::to_string(10 + i), "Z|1");
        slot.versionFromMs = StandInScript::nowMs() + 3600 * 1000;
        script->setSlot(ip, 4000, slot);
        script->queueConnect(ip, 4000);
    }
    // Two ticks take 32 and 28 connects, the whole 60.
    tick();
    tick();
    QTRY_COMPARE(script->callsNamed("GetMacAddress").size(), size_t(50));
    controller->quit();
    controller.reset();
    // Still 50: the tasks that had started were allowed to end, and the ten in the queue never
    // read a MAC.
    QCOMPARE(script->callsNamed("GetMacAddress").size(), size_t(50));
    // A waiting task may ask for the version more than once, so the addresses are collected in a
    // set and the terminals counted, not the calls.
    std::set<std::string> versionsAsked;
    for (const StandInCall& call : script->callsNamed("GetZuvVersion"))
        versionsAsked.insert(call.args.front());
    QCOMPARE(versionsAsked.size(), size_t(50));
}

void ZuvControllerTest::quitAndDestructorLogLines()
{
    controller->quit();
    QVERIFY(logged("INFO", "Finalizando servidor ZUV..."));
    QCOMPARE(toList(script->callNames()), QStringList({"bTerminate"}));
    controller.reset();
    QVERIFY(logged("INFO", "Entrando bTerminate..."));
    QVERIFY(logged("INFO", "Saindo bTerminate..."));
    // One call from quit() and a second from the destructor, so the library has to accept being
    // ended twice. Just the destructor writes the two lines around its call.
    QCOMPARE(script->callsNamed("bTerminate").size(), size_t(2));

    // Without bTerminate neither call nor destructor lines.
    {
        QMutexLocker locker(&linesMutex);
        lines.clear();
    }
    TerminalLinkApi table = api;
    table.bTerminate = nullptr;
    // The earlier controller is already gone, so this assignment adds no call, and the count of 2
    // at the end shows that neither quit() nor the destructor went through the null entry.
    controller = makeController(table);
    controller->quit();
    controller.reset();
    QVERIFY(logged("INFO", "Finalizando servidor ZUV..."));
    QVERIFY(!logged("INFO", "Entrando bTerminate..."));
    QCOMPARE(script->callsNamed("bTerminate").size(), size_t(2));
}

void ZuvControllerTest::textsCrossAsLatin1InBoundedBuffers()
{
    script->setSlot("10.0.6.1", 4000, slotWith("AA:00:00:00:06:01", "Z|1"));
    const QString long300 = QString(300, QLatin1Char('x'));
    // The terminal was not connected first: sendPrice works on an address alone. The four texts
    // cover an accent and a character outside Latin-1, one that is too long, a null string and a
    // plain one.
    QVERIFY(controller->sendPrice("10.0.6.1", 4000, QString::fromUtf8("Açúcar €"), long300,
                                  QString(), "d"));
    const auto sent = script->callsNamed("bSendPriceNew");
    QCOMPARE(sent.size(), size_t(1));
    // Accented letters cross as single bytes, 0xE7 and 0xFA, and the euro sign, which Latin-1
    // lacks, becomes a question mark. The literal is split because "c" and "a" are hex digits and
    // would be read as part of the \xFA escape.
    QCOMPARE(sent.front().args.at(1), std::string("A\xE7\xFA"
                                                  "car ?"));
    // Of the 300 characters 255 cross. The null string in the next check arrives as an empty text.
    QCOMPARE(sent.front().args.at(2), std::string(255, 'x'));
    QCOMPARE(sent.front().args.at(3), std::string());
    QCOMPARE(toList(script->callsNamed("GetZuvVersion").front().args),
             QStringList({"10.0.6.1", "4000"}));
}

void ZuvControllerTest::notFoundWithUnboundEntries_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("error");
    QTest::addRow("Inet_Addr") << "Inet_Addr"
                               << "Pointer to function Inet_Addr invalid -> zuvLorvo.dll";
    QTest::addRow("bSendProdNotFound")
        << "bSendProdNotFound"
        << "Pointer to function bSendProdNotFound invalid -> zuvLorvo.dll";
}

void ZuvControllerTest::notFoundWithUnboundEntries()
{
    QFETCH(QString, missing);
    QFETCH(QString, error);
    TerminalLinkApi table = api;
    if (missing == "Inet_Addr")
        table.Inet_Addr = nullptr;
    else
        table.bSendProdNotFound = nullptr;
    controller = makeController(table);
    script->setSlot("10.0.6.2", 4000, slotWith("AA:00:00:00:06:02", "Z|1"));
    // Either missing entry makes the call fail with its own error line. Without Inet_Addr the
    // terminal is not sent anything, although bSendProdNotFound itself is bound.
    QVERIFY(!controller->sendNotFound("10.0.6.2", 4000));
    QVERIFY(logged("ERROR", error));
    QVERIFY(script->callsNamed("bSendProdNotFound").empty());
}

void ZuvControllerTest::getConfigParsesBothForms_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expected");
    QStringList nineteen;
    // The sixth value is empty, to show that a length of '0' gives an empty entry and does not end
    // the list.
    for (int i = 0; i < 19; ++i)
        nineteen.append(i == 5 ? QString() : QStringLiteral("v%1").arg(i));
    const QStringList seven = {"192.168.0.1", "1.2.3.4", "255", "l1", "l2", "l3", "l4"};

    QTest::addRow("newer form, 19 values, one empty")
        << 1 << "#config2" + encodeFields(nineteen) << nineteen;
    // After the seven fields a single character is left with no text behind it. It is taken as the
    // display time and becomes the eighth entry.
    QTest::addRow("older form, 7 fields and display time")
        << 1 << "#config" + encodeFields(seven) + "7" << seven + QStringList({"7"});
    QTest::addRow("older form, fields after display time")
        << 1 << QString("#config1a3xyz2qr") << QStringList({"a", "xyz", "r"});
    QTest::addRow("older form, display time alone") << 1 << "#config5" << QStringList({"5"});
    QTest::addRow("older form, empty body") << 1 << "#config" << QStringList();
    QTest::addRow("no #config") << 1 << "#ok" << QStringList();
    QTest::addRow("failed read") << 0 << "" << QStringList();
    // After "ab" comes '/', 0x2F, which would be a length of -1. The answer is refused as a whole:
    // the list is empty even though one field had already been read. A length character above 0x7F
    // has the same effect.
    QTest::addRow("length below '0'") << 1 << "#config22ab/x" << QStringList();
    QTest::addRow("length above 0x7F") << 1 << "#config2" + QString(QChar(0xC0)) << QStringList();
    // The last field claims 5 characters and has 2. What is there is taken, so the list ends in
    // "bc" and nothing is read past the answer.
    QTest::addRow("field longer than the rest") << 1 << "#config21a5bc" << QStringList({"a", "bc"});
    // 0x7F is the highest length character accepted and stands for 79, more than the three
    // characters left. The literal is split because "abc" would otherwise be read as part of the
    // hex escape.
    QTest::addRow("length 0x7F") << 1
                                 << "#config2\x7F"
                                    "abc"
                                 << QStringList({"abc"});
}

void ZuvControllerTest::getConfigParsesBothForms()
{
    QFETCH(int, result);
    QFETCH(QString, answer);
    QFETCH(QStringList, expected);
    StandInSlot slot = slotWith("AA:00:00:00:07:01", "Z|1");
    slot.configResult = result;
    slot.configAnswer = answer.toLatin1().toStdString();
    script->setSlot("10.0.7.1", 4000, slot);
    QCOMPARE(controller->getConfig("10.0.7.1", 4000), expected);
}

void ZuvControllerTest::getConfigTraceMasksThePassword_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("valuesShown");
    QTest::addRow("18 fields") << 18 << false;
    QTest::addRow("19 fields") << 19 << true;
    QTest::addRow("20 fields") << 20 << false;
}

// Only the known form of 19 fields is shown, its last field masked; an answer of any other
// length may carry the password in any field, so none is shown.
void ZuvControllerTest::getConfigTraceMasksThePassword()
{
    QFETCH(int, count);
    QFETCH(bool, valuesShown);
    QStringList values;
    QString body;
    for (int i = 0; i < count; ++i) {
        // Marks the 19th field, where the known form has its password, and the last field,
        // whatever the count. With 20 fields both index 18 and 19 are marked, with 18 fields index
        // 17 is.
        const bool password = i == 18 || i == count - 1;
        const QString value =
            password ? QStringLiteral("segredo%1").arg(i) : QStringLiteral("v%1").arg(i);
        values.append(value);
        body += QChar(0x30 + value.size()) + value;
    }
    StandInSlot slot = slotWith("AA:00:00:00:07:02", "Z|1");
    slot.configResult = 1;
    slot.configAnswer = ("#config2" + body).toStdString();
    script->setSlot("10.0.7.2", 4000, slot);
    {
        QMutexLocker locker(&traceMutex);
        traces.clear();
    }
    // Installed for this one call and taken off before the checks, so the messages of the test
    // itself do not end up in traces.
    qInstallMessageHandler(keepTrace);
    const QStringList parsed = controller->getConfig("10.0.7.2", 4000);
    qInstallMessageHandler(nullptr);
    // The caller still gets the values in full. Masking concerns the trace alone.
    QCOMPARE(parsed, values);
    QMutexLocker locker(&traceMutex);
    const QStringList shown = traces.filter("ZuvController::getConfig: ");
    QCOMPARE(shown.size(), 1);
    QVERIFY(!traces.join('\n').contains("segredo"));
    QCOMPARE(shown.first().contains("*********"), valuesShown);
    // v17 is the field just before the password in the 19-field form. It shows that the trace
    // hides that one field there and not the values before it.
    QCOMPARE(shown.first().contains("v17"), valuesShown);
    if (!valuesShown) {
        for (const QString& value : qAsConst(values))
            QVERIFY2(!shown.first().contains(value), qPrintable(shown.first()));
    }
}

void ZuvControllerTest::readConfigurationLogLines()
{
    StandInSlot slot = slotWith("AA:00:00:00:07:03", "Z|1");
    slot.configResult = 1;
    slot.configAnswer = "#config05";
    script->setSlot("10.0.7.3", 4000, slot);
    // Returns the library's answer as it came, unlike getConfig, which takes it apart.
    QCOMPARE(controller->readConfiguration("10.0.7.3", 4000), QString("#config05"));
    QVERIFY(logged("INFO", "Solicitada configuracao do terminal 10.0.7.3"));
    QVERIFY(logged("INFO", "Entrando GetConfiguration..."));
    QVERIFY(logged("INFO", "Saindo GetConfiguration..."));
    QVERIFY(logged("INFO", "Leitura de configuracao bem sucedida"));

    // No slot is set for this address, so the read fails, and the caller sees an empty string with
    // an error line in the log.
    const QString failed = controller->readConfiguration("10.0.7.99", 4000);
    QVERIFY(failed.isEmpty());
    QVERIFY(logged("ERROR", "Falha na leitura de configuracao"));
}

void ZuvControllerTest::pushConfigurationMapsTheEntries()
{
    QStringList configs;
    for (int i = 0; i < 19; ++i)
        configs.append(QStringLiteral("e%1").arg(i));
    // Entries 14 and 15 are passed on as truth values, so they get values that can be told apart.
    // The others carry their own index, which makes a swapped argument visible.
    configs[14] = "1";
    configs[15] = "0";
    script->setSlot("10.0.8.1", 4000, slotWith("AA:00:00:00:08:01", "Z|1"));
    QVERIFY(controller->pushConfiguration("10.0.8.1", 4000, configs));
    const auto calls = script->callsNamed("SendConfigurationNew");
    QCOMPARE(calls.size(), size_t(1));
    // Entry i is argument i + 2 behind IP and port, except that the first two change places: e1
    // goes before e0. The list must be kept in step with both sides, since most arguments are
    // texts and a swap would not be noticed by the compiler.
    QCOMPARE(
        toList(calls.front().args),
        QStringList({"10.0.8.1", "4000", "e1",  "e0",  "e2",  "e3", "e4", "e5",  "e6",  "e7", "e8",
                     "e9",       "e10",  "e11", "e12", "e13", "1",  "0",  "e16", "e17", "e18"}));

    controller->sendConfig("10.0.8.1", 4000, configs);
    QVERIFY(logged("INFO", "Enviando configuracoes para o terminal 10.0.8.1"));
    QVERIFY(logged("INFO", "Envio de configuracoes OK"));
    // No slot is set for this address, so the push fails. sendConfig has no result here and
    // reports through the log.
    controller->sendConfig("10.0.8.99", 4000, configs);
    QVERIFY(logged("ERROR", "Erro no envio de configuracao"));
}

// Just the text "1" counts as true, compared exactly. " 1" with a leading blank is false, and so
// are a word and an empty entry.
void ZuvControllerTest::pushConfigurationTruthValues_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("flag");
    QTest::addRow("1") << "1"
                       << "1";
    QTest::addRow("0") << "0"
                       << "0";
    QTest::addRow("blank before 1") << " 1"
                                    << "0";
    QTest::addRow("word") << "sim"
                          << "0";
    QTest::addRow("empty") << ""
                           << "0";
}

void ZuvControllerTest::pushConfigurationTruthValues()
{
    QFETCH(QString, entry);
    QFETCH(QString, flag);
    QStringList configs;
    for (int i = 0; i < 19; ++i)
        configs.append(QString());
    configs[14] = entry;
    configs[15] = entry;
    script->setSlot("10.0.8.2", 4000, slotWith("AA:00:00:00:08:02", "Z|1"));
    QVERIFY(controller->pushConfiguration("10.0.8.2", 4000, configs));
    const auto args = script->callsNamed("SendConfigurationNew").front().args;
    QCOMPARE(QString::fromStdString(args.at(16)), flag);
    QCOMPARE(QString::fromStdString(args.at(17)), flag);
}

// 19 entries are needed and 18 are refused before anything is sent. A terminal is connected so
// that the push to all would have someone to send to, and an empty call list means something.
void ZuvControllerTest::pushRefusesShortLists()
{
    QVERIFY(connectTerminal("10.0.8.3", 4000, "AA:00:00:00:08:03"));
    const QStringList shortList = listOf(18, "x");
    QVERIFY(!controller->pushConfiguration("10.0.8.3", 4000, shortList));
    QVERIFY(!controller->pushConfigurationToAll(shortList));
    QVERIFY(script->callsNamed("SendConfigurationNew").empty());
}

void ZuvControllerTest::pushToAllLogsFailuresByIndex()
{
    QVERIFY(connectTerminal("10.0.9.1", 4001, "AA:00:00:00:09:01"));
    QVERIFY(connectTerminal("10.0.9.2", 4002, "AA:00:00:00:09:02"));
    QVERIFY(connectTerminal("10.0.9.3", 4003, "AA:00:00:00:09:03"));
    {
        std::lock_guard<std::mutex> guard(script->lock);
        // The middle of the three terminals fails, so the test sees that the push goes on to the
        // third after an error.
        script->slot("10.0.9.2", 4002).sendResult = 0;
    }
    QStringList configs;
    for (int i = 0; i < 19; ++i)
        configs.append(QStringLiteral("e%1").arg(i));
    controller->sendConfig(configs);
    const auto calls = script->callsNamed("SendConfigurationNew");
    QCOMPARE(calls.size(), size_t(3));
    for (size_t i = 0; i < calls.size(); ++i) {
        QCOMPARE(QString::fromStdString(calls[i].args.at(0)),
                 QStringLiteral("10.0.9.%1").arg(i + 1));
        QCOMPARE(QString::fromStdString(calls[i].args.at(1)), QString::number(4001 + i));
        QCOMPARE(calls[i].args.at(2), std::string("0.0.0.0"));
        QCOMPARE(calls[i].args.at(3), std::string("e0"));
    }
    QCOMPARE(loggedCount("INFO", "Configuração do ZUV 1 ocorreu problema"), 1);
    QVERIFY(!logged("INFO", "Configuração do ZUV 0 ocorreu problema"));
    QVERIFY(!logged("INFO", "Configuração do ZUV 2 ocorreu problema"));
    QVERIFY(logged("INFO", "Enviando configuracoes para todos terminais"));
    QVERIFY(logged("ERROR", "Erro no envio de configuracao para todos zuvs"));
}

// With nobody to send to no push can fail, so the result is success and not an error. The list has
// its 19 entries, which keeps the length check out of the picture.
void ZuvControllerTest::pushToAllWithNoTerminalsSucceeds()
{
    controller->sendConfig(listOf(19, QString()));
    QVERIFY(logged("INFO", "Envio de configuracoes OK"));
    QVERIFY(script->callsNamed("SendConfigurationNew").empty());
}

// The class with Q_OBJECT is defined in a source file and not in a header, so its moc output has
// to be included after it. Without that the meta-object would be undefined and the test methods
// could not be found by name.
ZUV_TEST_MAIN(ZuvControllerTest)
#include "ZuvControllerTest.moc"
