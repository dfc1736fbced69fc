/*
 * Runs the terminal calls of Database against a catalogue made afresh for every test. Records
 * built by terminal() go in by pointer, and getTerminais() brings the rows back as Terminal
 * objects to compare. The tests fix which rows an update or delete touches, what the return values
 * mean, and what reaches the log and lastError().
 */
#include "CatalogFixture.h"
#include "Database.h"
#include "Terminal.h"
#include "TestMain.h"

#include <QPointer>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using catalogtest::LogCapture;

// The stored terminal list.
class TerminalTableTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every test function and every data row, so no row
    // sees another's records.
    void init();
    void cleanup();
    void emptyTable();
    void roundTrip_data();
    void roundTrip();
    void updateOfUnknownMacAddsNothing();
    void oneMacTwoRows();
    void unreadMacsStayApart_data();
    void unreadMacsStayApart();
    void emptyKeysAreRefused();
    void deleteByIp();
    void recordsGoWithTheirDatabase();
    void failuresAreOneLine();
    void successLeavesLastError();

private:
    static std::unique_ptr<Terminal> terminal(const QString& mac, const QString& ip);
    // Parent of the Terminal objects that getTerminais() returns: those pointers dangle once it is
    // reset.
    std::unique_ptr<Database> db;
};

void TerminalTableTest::init()
{
    db = std::make_unique<Database>();
    catalogtest::freshCatalogue(*db);
}

void TerminalTableTest::cleanup()
{
    // Harmless when a test has already reset db, as recordsGoWithTheirDatabase() does.
    db.reset();
}

// The caller owns the record. In terminal(...).get() the temporary lives until the end of the full
// expression, so the pointer is good for that one call only.
std::unique_ptr<Terminal> TerminalTableTest::terminal(const QString& mac, const QString& ip)
{
    auto record = std::make_unique<Terminal>();
    record->mac = mac;
    record->ip = ip;
    record->port = "50000";
    record->versao = "ZUV 5000";
    record->versao_firmware = "1.2";
    return record;
}

void TerminalTableTest::emptyTable()
{
    // A failed read also returns an empty list; the absence of an ERROR line is what tells an
    // empty table from a failure.
    LogCapture log;
    QVERIFY(db->getTerminais().isEmpty());
    QVERIFY(log.messages("ERROR").isEmpty());
}

void TerminalTableTest::roundTrip_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<bool>("desconectado");
    QTest::addRow("invalid date-times") << QDateTime() << true;
    // The 123 ms are there on purpose: storing whole seconds would fail the comparison. The two
    // rows also cover both values of desconectado.
    QTest::addRow("valid date-times") << QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 123)) << false;
}

void TerminalTableTest::roundTrip()
{
    QFETCH(QDateTime, when);
    QFETCH(bool, desconectado);
    auto record = terminal("00:1A:2B:3C:4D:5E", "192.168.0.20");
    record->ultima_consulta = when;
    record->ultima_conexao = when;
    record->ultima_desconexao = when;
    record->ultimo_codigo_consultado = "789";
    record->desconectado = desconectado;
    QVERIFY(db->insertTerminal(record.get()));
    const QList<Terminal*> stored = db->getTerminais();
    QCOMPARE(stored.size(), 1);
    const Terminal* back = stored.first();
    QCOMPARE(back->mac, record->mac);
    QCOMPARE(back->ip, record->ip);
    QCOMPARE(back->port, record->port);
    QCOMPARE(back->versao, record->versao);
    QCOMPARE(back->versao_firmware, record->versao_firmware);
    QCOMPARE(back->ultimo_codigo_consultado, record->ultimo_codigo_consultado);
    // Validity is compared on its own, so an unset time must come back unset and not as some date.
    QCOMPARE(back->ultima_consulta.isValid(), when.isValid());
    QCOMPARE(back->ultima_consulta, when);
    QCOMPARE(back->ultima_conexao, when);
    QCOMPARE(back->ultima_desconexao, when);
    QCOMPARE(back->desconectado, desconectado);
}

void TerminalTableTest::updateOfUnknownMacAddsNothing()
{
    QVERIFY(db->insertTerminal(terminal("AA:AA:AA:AA:AA:AA", "10.0.0.1").get()));
    // True means the statement ran, not that a row matched; callers cannot use it to learn whether
    // the terminal is stored.
    QVERIFY(db->updateTerminal(terminal("BB:BB:BB:BB:BB:BB", "10.0.0.2").get()));
    const QList<Terminal*> stored = db->getTerminais();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first()->ip, QString("10.0.0.1"));
}

void TerminalTableTest::oneMacTwoRows()
{
    QVERIFY(db->insertTerminal(terminal("AA:AA:AA:AA:AA:AA", "10.0.0.1").get()));
    // A second insert with the same MAC adds a row; it neither fails nor replaces the first.
    QVERIFY(db->insertTerminal(terminal("AA:AA:AA:AA:AA:AA", "10.0.0.2").get()));
    auto update = terminal("AA:AA:AA:AA:AA:AA", "10.0.0.9");
    update->ultimo_codigo_consultado = "123";
    QVERIFY(db->updateTerminal(update.get()));
    const QList<Terminal*> stored = db->getTerminais();
    QCOMPARE(stored.size(), 2);
    for (const Terminal* row : stored) {
        QCOMPARE(row->ip, QString("10.0.0.9"));
        QCOMPARE(row->ultimo_codigo_consultado, QString("123"));
    }
    QVERIFY(db->deleteTerminal(update.get()));
    QVERIFY(db->getTerminais().isEmpty());
}

void TerminalTableTest::unreadMacsStayApart_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addRow("zeros") << "0:0:0:0:0:0";
    QTest::addRow("empty") << "";
}

// Terminals whose MAC was not read all share one MAC text; an update or delete of one
// of them must leave the others alone.
void TerminalTableTest::unreadMacsStayApart()
{
    QFETCH(QString, mac);
    QVERIFY(db->insertTerminal(terminal(mac, "10.0.0.1").get()));
    QVERIFY(db->insertTerminal(terminal(mac, "10.0.0.2").get()));
    auto update = terminal(mac, "10.0.0.2");
    update->ultimo_codigo_consultado = "555";
    QVERIFY(db->updateTerminal(update.get()));
    QList<Terminal*> stored = db->getTerminais();
    QCOMPARE(stored.size(), 2);
    QStringList ips;
    for (const Terminal* row : stored) {
        ips << row->ip;
        // QString() equals an empty string too, so the untouched row may come back null or empty.
        QCOMPARE(row->ultimo_codigo_consultado, row->ip == "10.0.0.2" ? QString("555") : QString());
    }
    // Sorted because the test does not rely on the order of the rows.
    ips.sort();
    QCOMPARE(ips, QStringList({"10.0.0.1", "10.0.0.2"}));
    if (mac.isEmpty())
        return; // a delete without MAC is refused (emptyKeysAreRefused)
    QVERIFY(db->deleteTerminal(update.get()));
    stored = db->getTerminais();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.last()->ip, QString("10.0.0.1"));
}

void TerminalTableTest::emptyKeysAreRefused()
{
    // This row has an empty MAC and an empty IP, so an unguarded delete by empty key would match
    // it. The final count of 1 shows that none did.
    QVERIFY(db->insertTerminal(terminal("", "").get()));
    LogCapture log;
    QVERIFY(!db->deleteTerminal(terminal("", "10.0.0.1").get()));
    QVERIFY(!db->deleteTerminal(nullptr));
    QVERIFY(!db->deleteTerminalByIp(""));
    // A refusal returns false without a log line, unlike a failed statement.
    QVERIFY(log.all().isEmpty());
    QCOMPARE(db->getTerminais().size(), 1);
}

void TerminalTableTest::deleteByIp()
{
    QVERIFY(db->insertTerminal(terminal("AA:AA:AA:AA:AA:AA", "10.0.0.1").get()));
    QVERIFY(db->insertTerminal(terminal("BB:BB:BB:BB:BB:BB", "10.0.0.2").get()));
    QVERIFY(db->deleteTerminalByIp("10.0.0.1"));
    // The row is already gone; deleting nothing still counts as success.
    QVERIFY(db->deleteTerminalByIp("10.0.0.1"));
    const QList<Terminal*> stored = db->getTerminais();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first()->mac, QString("BB:BB:BB:BB:BB:BB"));
}

void TerminalTableTest::recordsGoWithTheirDatabase()
{
    QVERIFY(db->insertTerminal(terminal("AA:AA:AA:AA:AA:AA", "10.0.0.1").get()));
    const QList<Terminal*> stored = db->getTerminais();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first()->parent(), db.get());
    // QPointer turns null when its object is destroyed, so it can be checked after the reset,
    // while the pointers in stored can no longer be followed.
    QPointer<Terminal> watch(stored.first());
    db.reset();
    QVERIFY(watch.isNull());
}

void TerminalTableTest::failuresAreOneLine()
{
    QSqlQuery drop(Database::getConnection());
    // Without the table every terminal statement fails in SQLite itself, which gives the same "no
    // such table" text for all five calls.
    QVERIFY(drop.exec("DROP TABLE terminal"));
    LogCapture log;
    QVERIFY(db->getTerminais().isEmpty());
    QVERIFY(!db->insertTerminal(terminal("AA", "1").get()));
    QVERIFY(!db->updateTerminal(terminal("AA", "1").get()));
    QVERIFY(!db->deleteTerminal(terminal("AA", "1").get()));
    QVERIFY(!db->deleteTerminalByIp("1"));
    const QStringList errors = log.messages("ERROR");
    // Five failing calls, five lines: one each, in call order, which the index-based match with
    // prefixes relies on.
    QCOMPARE(errors.size(), 5);
    const QStringList prefixes = {
        "Falha em getTerminais: ", "Falha em insertTerminal: ", "Falha em updateTerminal: ",
        "Falha em deleteTerminal: ", "Falha em deleteTerminalByIp: "};
    for (int i = 0; i < prefixes.size(); ++i) {
        QVERIFY2(errors.at(i).startsWith(prefixes.at(i)), qPrintable(errors.at(i)));
        QVERIFY2(errors.at(i).contains("no such table"), qPrintable(errors.at(i)));
    }
    QVERIFY(db->lastError().contains("no such table"));
}

// Only a failed terminal statement writes lastError; a success keeps what was there.
void TerminalTableTest::successLeavesLastError()
{
    // A missed product lookup puts a known text in lastError, which the terminal calls below must
    // not clear or replace.
    QVERIFY(!db->getProduct("999"));
    QCOMPARE(db->lastError(), QString("0 results"));
    auto record = terminal("AA:AA:AA:AA:AA:AA", "10.0.0.1");
    QVERIFY(db->insertTerminal(record.get()));
    QVERIFY(db->updateTerminal(record.get()));
    QCOMPARE(db->getTerminais().size(), 1);
    QVERIFY(db->deleteTerminal(record.get()));
    // The row went with the call before, so this also covers a delete that matches nothing.
    QVERIFY(db->deleteTerminalByIp("10.0.0.1"));
    QCOMPARE(db->lastError(), QString("0 results"));
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the definition.
ZUV_TEST_MAIN(TerminalTableTest)
#include "TerminalTableTest.moc"
