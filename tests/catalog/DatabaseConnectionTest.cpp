/*
 * Checks how a catalogue file is opened, how connections follow threads, and how locks, failed
 * commits and error texts behave under concurrent use. Each test starts in an empty folder,
 * because the default catalogue is a file of the current folder. Results are read from three
 * sides: the signals of Database, the captured log, and the file or connection itself. Tests that
 * need a second connection or a second process build it by hand and take it down before their
 * final checks.
 */
#include "CatalogFixture.h"
#include "Config.h"
#include "Database.h"
#include "Produto.h"
#include "TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <unistd.h>

using catalogtest::LogCapture;

namespace {

// Bytes 18 and 19 of the SQLite header: 1 and 1 for the rollback journal, 2 and 2 for WAL.
QByteArray journalBytes(const QString& file)
{
    return catalogtest::readFile(file).mid(18, 2);
}

void setWal(const QString& file)
{
    {
        // The inner block destroys the connection object and its query before removeDatabase() is
        // called. Qt warns that a connection is still in use when copies or queries outlive it.
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "wal");
        raw.setDatabaseName(file);
        QVERIFY(raw.open());
        QSqlQuery query(raw);
        QVERIFY(query.exec("PRAGMA journal_mode=WAL"));
        raw.close();
    }
    // Frees the name "wal", so that the helper can be called again.
    QSqlDatabase::removeDatabase("wal");
}

} // namespace

// Opening the catalogue, per-thread connections and the import jobs' transactions.
class DatabaseConnectionTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void initDbCreatesTheFileAndTables();
    void initDbTwiceKeepsData();
    void initDbNeverLogsThePassword();
    void initDbLogsInOrder_data();
    void initDbLogsInOrder();
    void initDbReportsAnOpenFailure();
    void initDbReportsAMissingTable();
    void fileKeepsTheRollbackJournal_data();
    void fileKeepsTheRollbackJournal();
    void catalogueThatCannotBeWrittenAnswers_data();
    void catalogueThatCannotBeWrittenAnswers();
    void oneThreadOneConnection();
    void twoThreadsTwoConnections();
    void connectionGoesWithItsThread();
    void beginImmediateTakesAFreeLock();
    void beginImmediateGivesUpAfterFourAttempts();
    void failedCommitIsReported();
    void lastErrorSurvivesConcurrentUse();
};

void DatabaseConnectionTest::init()
{
    // Runs before each test and before each data row, so no row sees the catalogue of the one
    // before.
    zuvtest::freshCurrentDir();
}

void DatabaseConnectionTest::initDbCreatesTheFileAndTables()
{
    Database db;
    LogCapture log;
    QSignalSpy ok(&db, &Database::ok);
    QSignalSpy error(&db, &Database::error);
    QVERIFY(db.initDb());
    QVERIFY(QFileInfo::exists(QDir::current().filePath("zuv5000.db")));
    QCOMPARE(ok.count(), 1);
    QCOMPARE(error.count(), 0);
    for (const char* line :
         {"... tabela de produto OK", "... tabela de ibptax OK", "... tabela de terminal OK"})
        QCOMPARE(log.count("INFO", line), 1);
    const QStringList tables = Database::getConnection().tables();
    for (const char* table : {"produto", "ibptax", "terminal"})
        QVERIFY2(tables.contains(table), table);
}

void DatabaseConnectionTest::initDbTwiceKeepsData()
{
    Database first;
    QVERIFY(first.initDb());
    // The second initDb() must find this row: it may create missing tables but not replace those
    // that exist.
    catalogtest::addRow("789", "Arroz", 1000);
    Database second;
    QVERIFY(second.initDb());
    QCOMPARE(catalogtest::rowCount("produto"), 1);
}

void DatabaseConnectionTest::initDbNeverLogsThePassword()
{
    Database db;
    LogCapture log;
    QVERIFY(db.initDb("SQLITE", "host", "user", "s3cr3t-pass", "zuv5000.db"));
    // Shows that the connection details were logged and captured. Without it the loop below would
    // also pass on an empty log.
    QVERIFY(log.all().contains("Username: user"));
    for (const QString& line : log.all())
        QVERIFY2(!line.contains("s3cr3t-pass"), qPrintable(line));
}

void DatabaseConnectionTest::initDbLogsInOrder_data()
{
    QTest::addColumn<QStringList>("arguments"); // empty: the form without arguments
    QTest::addColumn<QStringList>("header");
    QTest::addRow("defaults") << QStringList()
                              << QStringList{"Tipo: SQLITE", "Nome: zuv5000.db",
                                             "Hostname: ", "Username: "};
    QTest::addRow("given") << QStringList{"QSQLITE", "servidor", "caixa", "pw", "zuv5000.db"}
                           << QStringList{"Tipo: QSQLITE", "Nome: zuv5000.db", "Hostname: servidor",
                                          "Username: caixa"};
}

void DatabaseConnectionTest::initDbLogsInOrder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, header);
    Database db;
    LogCapture log;
    // Both forms must log the same sequence; an empty list in the data row selects the call
    // without arguments.
    if (arguments.isEmpty())
        QVERIFY(db.initDb());
    else
        QVERIFY(db.initDb(arguments[0], arguments[1], arguments[2], arguments[3], arguments[4]));
    const QStringList expected =
        QStringList{">>>>> Carregando banco de dados:", "Versão: 01.01.00"} + header +
        QStringList{"... tabela de produto OK", "... tabela de ibptax OK",
                    "... tabela de terminal OK"};
    // Comparing whole lists checks order and absence of extra lines at once, which separate counts
    // would not.
    QCOMPARE(log.messages("INFO"), expected);
    QVERIFY(log.messages("ERROR").isEmpty());
}

void DatabaseConnectionTest::initDbReportsAnOpenFailure()
{
    Database db;
    LogCapture log;
    QSignalSpy ok(&db, &Database::ok);
    QSignalSpy error(&db, &Database::error);
    // SQLite creates a missing file but not a missing folder, so this path cannot be opened.
    QVERIFY(!db.initDb("SQLITE", "", "", "", "nao/existe/zuv5000.db"));
    QCOMPARE(error.count(), 1);
    QCOMPARE(ok.count(), 0);
    QCOMPARE(log.messages("ERROR"), QStringList{"Erro na abertura do banco de dados"});
    // After a failed open no table may be reported.
    QCOMPARE(log.messages("INFO").filter("... tabela de").size(), 0);
    // The thread's connection works again once it is pointed at the catalogue.
    QVERIFY(db.initDb());
    QCOMPARE(ok.count(), 1);
}

// A file whose product table was renamed by hand cannot pass the table check.
void DatabaseConnectionTest::initDbReportsAMissingTable()
{
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "raw");
        raw.setDatabaseName("zuv5000.db");
        QVERIFY(raw.open());
        QSqlQuery query(raw);
        // Tables and views share one set of names in SQLite. While this view exists no table
        // called ibptax can be created, so initDb() has to report it as absent.
        QVERIFY(query.exec("CREATE VIEW ibptax AS SELECT 1 AS codigo"));
        raw.close();
    }
    QSqlDatabase::removeDatabase("raw");
    Database db;
    LogCapture log;
    QSignalSpy error(&db, &Database::error);
    QVERIFY(!db.initDb());
    QCOMPARE(error.count(), 1);
    QCOMPARE(log.count("ERROR", "... tabela de ibptax ausente"), 1);
    // The check stops at the table that is missing: terminal, which is reported after ibptax in a
    // good start, is not reached.
    QCOMPARE(log.count("INFO", "... tabela de terminal OK"), 0);
}

void DatabaseConnectionTest::fileKeepsTheRollbackJournal_data()
{
    QTest::addColumn<bool>("setToWalBefore");
    QTest::addRow("new file") << false;
    QTest::addRow("file an earlier version set to WAL") << true;
}

// The file stays as shops keep it: no -wal or -shm beside it, readable alone.
void DatabaseConnectionTest::fileKeepsTheRollbackJournal()
{
    QFETCH(bool, setToWalBefore);
    if (setToWalBefore) {
        Database first;
        QVERIFY(first.initDb());
        // Closes this thread's connection so that the raw one has the file to itself while the
        // journal mode changes. The later initDb() on this thread has to open it again.
        Database::getConnection().close();
        setWal("zuv5000.db");
        // A failed QVERIFY inside setWal() leaves just that helper, so the starting state is
        // confirmed here before the real test goes on.
        QCOMPARE(journalBytes("zuv5000.db"), QByteArray("\x02\x02"));
    }
    Database db;
    QVERIFY(db.initDb());
    // A real write comes before the checks, since -wal and -shm files appear when a WAL database
    // is used, not when it merely exists.
    QVERIFY(db.insertProduct(0, "789", "Arroz", "12,50", "0", "0", 0, 0) > 0);
    QCOMPARE(journalBytes("zuv5000.db"), QByteArray("\x01\x01"));
    QVERIFY(!QFile::exists("zuv5000.db-wal"));
    QVERIFY(!QFile::exists("zuv5000.db-shm"));
    QSqlQuery mode(Database::getConnection());
    QVERIFY(mode.exec("PRAGMA journal_mode") && mode.next());
    QCOMPARE(mode.value(0).toString(), QString("delete"));
}

void DatabaseConnectionTest::catalogueThatCannotBeWrittenAnswers_data()
{
    // Run in a mount namespace of its own, in "$1" with the catalogue "$2".
    QTest::addColumn<QString>("setUp");
    // dd is meant to fail once the 256 KiB are used up, and "|| true" keeps "set -e" from ending
    // the script there. If one more small write still succeeds the disk is not full, and exit code
    // 3 fails the test instead of letting it pass for nothing.
    QTest::addRow("full disk")
        << "mount -t tmpfs -o size=256k tmpfs \"$1\"; cp \"$2\" \"$1\"; cd \"$1\"; "
           "dd if=/dev/zero of=enche bs=4096 2>/dev/null || true; "
           "if echo x > mais 2>/dev/null; then exit 3; fi";
    // The folder is bound onto itself because a mount can be made read-only by itself. Plain
    // permissions would not stop root. As above, exit code 3 means that the folder still took a
    // write.
    QTest::addRow("read-only folder")
        << "cp \"$2\" \"$1\"; mount --bind \"$1\" \"$1\"; mount -o remount,bind,ro \"$1\"; "
           "cd \"$1\"; if touch nada 2>/dev/null; then exit 3; fi";
}

// The program starts on a catalogue it may read but not write, and answers scans.
void DatabaseConnectionTest::catalogueThatCannotBeWrittenAnswers()
{
    QFETCH(QString, setUp);
    {
        Database db;
        QVERIFY(db.initDb());
        QVERIFY(db.insertProduct(0, "789", "Arroz", "12,50", "0", "0", 0, 0) > 0);
        // Closed before the script copies the file, so the copy is taken from a catalogue that
        // nobody has open.
        Database::getConnection().close();
    }
    QVERIFY(QDir().mkdir("loja"));
    const QString folder = QDir::current().absoluteFilePath("loja");
    const QString probe = QCoreApplication::applicationDirPath() + "/CatalogueProbe";
    // exec replaces the shell with the probe, so the exit code and output read below are the
    // probe's own. It is asked for one code that exists, 789, and one that does not, 111.
    const QString script = "set -e; " + setUp + "; exec \"$3\" 789 111";
    const QStringList args{
        "sh", "-c", script, "sh", folder, QDir::current().absoluteFilePath("zuv5000.db"), probe};
    // Root makes the namespace itself; others as root of a user namespace of their own.
    const QStringList unshare = geteuid() == 0 ? QStringList{"-m"} : QStringList{"-r", "-m"};
    QProcess check;
    // Tries the namespace with a command that does nothing. A system without unshare, or one that
    // forbids it, skips the test, so a later failure can be put down to the catalogue.
    check.start("unshare", unshare + QStringList{"true"});
    if (!check.waitForFinished(30000) || check.exitCode() != 0)
        QSKIP("no mount namespace can be made here (unshare -m), so no full disk or read-only "
              "folder either");
    QProcess run;
    run.start("unshare", unshare + args);
    QVERIFY(run.waitForFinished(60000));
    const QByteArray errors = run.readAllStandardError();
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, errors.constData());
    // The last "|" is followed by an empty fourth display line. Code 111 gives "nfound", which
    // shows that the lookup ran and found nothing, rather than failed.
    QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()),
             QString("Arroz|0,00|12,50|\nnfound\n"));
}

void DatabaseConnectionTest::oneThreadOneConnection()
{
    const QString name = Database::getConnection().connectionName();
    QCOMPARE(Database::getConnection().connectionName(), name);
    QVERIFY(Database::getConnection().isOpen());
    // A base-36 text of an unsigned 32-bit number.
    QVERIFY(QRegularExpression("\\A[0-9a-z]{1,7}\\z").match(name).hasMatch());
    // The largest 32-bit value, 4294967295, lies between 36^6 = 2176782336 and 36^7, hence at most
    // seven digits. A leading zero is allowed for the number 0 alone.
    QVERIFY(!name.startsWith('0') || name == "0");
}

void DatabaseConnectionTest::twoThreadsTwoConnections()
{
    QString first;
    QString second;
    QThread* a = QThread::create([&] { first = Database::getConnection().connectionName(); });
    QThread* b = QThread::create([&] { second = Database::getConnection().connectionName(); });
    a->start();
    b->start();
    // The names are written by the other threads, so they may be read only after both waits have
    // succeeded.
    QVERIFY(a->wait(10000));
    QVERIFY(b->wait(10000));
    delete a;
    delete b;
    QVERIFY(!first.isEmpty());
    QVERIFY(!second.isEmpty());
    QVERIFY(first != second);
    QVERIFY(first != Database::getConnection().connectionName());
}

void DatabaseConnectionTest::connectionGoesWithItsThread()
{
    QString name;
    bool registeredWhileRunning = false;
    QThread* thread = QThread::create([&] {
        name = Database::getConnection().connectionName();
        // Taken inside the thread: by the time the test can look, the connection should be gone,
        // and an absent name would prove nothing without this.
        registeredWhileRunning = QSqlDatabase::contains(name);
    });
    thread->start();
    QVERIFY(thread->wait(10000));
    delete thread;
    QVERIFY(registeredWhileRunning);
    QVERIFY(!QSqlDatabase::contains(name));
}

void DatabaseConnectionTest::beginImmediateTakesAFreeLock()
{
    Database db;
    QVERIFY(db.initDb());
    LogCapture log;
    QSqlDatabase conn = Database::getConnection();
    Database::beginImmediate(conn);
    QVERIFY(log.messages("ERROR").isEmpty());
    QSqlQuery query(conn);
    // Inside a transaction, a second BEGIN fails.
    QVERIFY(!query.exec("BEGIN"));
    // ROLLBACK fails without an open transaction, so its success confirms that beginImmediate()
    // really opened one.
    QVERIFY(query.exec("ROLLBACK"));
}

void DatabaseConnectionTest::beginImmediateGivesUpAfterFourAttempts()
{
    Database db;
    QVERIFY(db.initDb());
    QSqlQuery writer(Database::getConnection());
    // Holds the write lock on the test thread's connection for as long as the other thread tries
    // to get it.
    QVERIFY(writer.exec("BEGIN IMMEDIATE TRANSACTION;"));

    QString blockedLog;
    qint64 elapsed = 0;
    int errorLines = 0;
    QThread* thread = QThread::create([&] {
        // Its own connection, without a busy wait, so each attempt fails at once.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "blocked");
        other.setDatabaseName("zuv5000.db");
        // With a waiting time of 0 SQLite reports the lock straight away, so the time measured
        // below comes from the pauses in beginImmediate() and not from the driver.
        other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        other.open();
        LogCapture log;
        QElapsedTimer timer;
        timer.start();
        Database::beginImmediate(other);
        elapsed = timer.elapsed();
        errorLines = log.messages("ERROR").size();
        blockedLog = log.messages("ERROR").value(0);
        other.close();
    });
    thread->start();
    QVERIFY(thread->wait(30000));
    delete thread;
    // Done after the thread has ended, when its connection object no longer exists.
    QSqlDatabase::removeDatabase("blocked");
    QVERIFY(writer.exec("ROLLBACK"));

    QCOMPARE(errorLines, 3);
    QVERIFY2(blockedLog.contains("locked"), qPrintable(blockedLog));
    // The attempts themselves fail at once, so a lower limit of 1450 ms shows that they are spaced
    // out. The margin is on the low side because timers may be slightly early.
    QVERIFY2(elapsed >= 1450, qPrintable(QString::number(elapsed)));
}

void DatabaseConnectionTest::failedCommitIsReported()
{
    Database db;
    QVERIFY(db.initDb());
    LogCapture log;
    QSignalSpy importError(&db, &Database::importError);
    // SQLite refuses a COMMIT outside a transaction, which makes this a simple way to get a failed
    // commit.
    db.commitTransaction(Database::getConnection()); // no transaction is open
    QCOMPARE(importError.count(), 1);
    const QString text = importError.at(0).at(0).toString();
    QVERIFY(!text.isEmpty());
    // The log and the signal must carry the same text, and it must be logged once.
    QCOMPARE(log.messages("ERROR"), QStringList{text});
}

// Failing and succeeding statements on several threads, read all the while: every read is
// one whole text. The failure's text is new on every call, so a read racing a write would see
// freed memory.
void DatabaseConnectionTest::lastErrorSurvivesConcurrentUse()
{
    Database db;
    QVERIFY(db.initDb());
    const int id = catalogtest::addRow("123", "Feijao", 800);
    // No such table exists, so getIbptax() fails with a fixed text that the reader can compare
    // against.
    Config::instance()->setDatabase("nome_tabela_ibptax", "nenhuma");
    QVERIFY(db.getIbptax("1").isEmpty());
    const QString failure = db.lastError();
    QVERIFY(!failure.isEmpty());
    // The jobs go on until the reader has seen both texts (bounded, should one hang): only
    // then did a read race a write.
    std::atomic<int> running{4};
    std::atomic<bool> stop{false};
    QList<QFuture<void>> jobs;
    for (int t = 0; t < 4; ++t) {
        jobs << QtConcurrent::run([&db, &running, &stop, id] {
            QElapsedTimer clock;
            clock.start();
            // Runs at least 500 rounds, then on until the reader says stop, but never past 50000
            // rounds or 60 seconds.
            for (int i = 0; (i < 500 || !stop) && i < 50000 && clock.elapsed() < 60000; ++i) {
                // The product belongs to the caller. This lookup succeeds and leaves an empty
                // error, while the next call fails and sets the text, so the stored error keeps
                // switching between the two.
                delete db.getProductById(id);
                db.getIbptax("1");
            }
            --running;
        });
    }
    QString odd;
    int emptyReads = 0;
    int failureReads = 0;
    // Ends when the four jobs are done or when a text is read that is neither empty nor the known
    // failure.
    for (int i = 0; i < 50000000 && running > 0 && odd.isNull(); ++i) {
        const QString last = db.lastError();
        if (last.isEmpty())
            ++emptyReads;
        else if (last == failure)
            ++failureReads;
        else
            odd = QString("read %1: %2 characters").arg(i).arg(last.size());
        if (emptyReads > 0 && failureReads > 0)
            stop = true;
    }
    // Needed when the loop ended on an odd text, as the jobs would otherwise run up to their
    // limits.
    stop = true;
    // The jobs hold references to db and to local variables, so they must finish before any check
    // can return from the test.
    for (auto& job : jobs)
        job.waitForFinished();
    // Before the checks as well, since a failing one returns at once and would leave the wrong
    // table name set for the tests that follow.
    catalogtest::restoreDefaultSettings();
    QVERIFY2(odd.isNull(), qPrintable(odd));
    QVERIFY2(
        emptyReads > 0 && failureReads > 0,
        qPrintable(
            QString("reads of no error %1, of the failure %2").arg(emptyReads).arg(failureReads)));
    const QString last = db.lastError();
    QVERIFY(last.isEmpty() || last == failure);
}

ZUV_TEST_MAIN(DatabaseConnectionTest)
#include "DatabaseConnectionTest.moc"
