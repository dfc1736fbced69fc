// The program as a real process: the controller joins start-up and shutdown, with the real
// link library and with one that lacks bInitialize.

#include "Database.h"
#include "FakeTerminal.h"
#include "ProgramProcess.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <vector>

namespace {

using zuvtest::builtFile;
using zuvtest::logMessages;
using zuvtest::waitForLog;

QString readFile(const QString& path)
{
    return QString::fromUtf8(zuvtest::readFile(path));
}

} // namespace

// Each test runs the program in folders of its own and follows it through its log. A QVERIFY that
// fails inside a helper returns from that helper alone, so callers ask currentTestFailed() before
// they go on with steps that need the helper's result.
class ZuvControllerStartupTest : public QObject
{
    Q_OBJECT

    QString programDir;
    QString workDir;

    // library is a path among the built files; the copy is named libzuvLorvo.so whatever its
    // source, so "noinit/libzuvLorvo.so" takes the real library's place without the program being
    // told.
    void startProgram(QProcess& process, const QString& library)
    {
        QVERIFY(QFile::copy(builtFile("zuvserver"), programDir + "/zuvserver"));
        QVERIFY2(QFile::copy(builtFile(library), programDir + "/libzuvLorvo.so"),
                 qPrintable(builtFile(library)));
        QProcessEnvironment trace;
        // The last test reads the names of the called library functions back from this file.
        trace.insert("ZUV_STANDIN_TRACE", workDir + "/calls.txt");
        process.setProcessChannelMode(QProcess::MergedChannels);
        zuvtest::startProgram(process, programDir, workDir, trace);
        QVERIFY(process.waitForStarted(10000));
    }

    // The program with the real library, once it has started its terminal server.
    void startServing(QProcess& process)
    {
        startProgram(process, "libzuvLorvo.so");
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(waitForLog(programDir, "Servidor de ZUV iniciado com sucesso", 15000),
                 process.readAll().constData());
    }

    void stopProgram(QProcess& process)
    {
        process.terminate(); // SIGTERM: the same path as the tray's "Fechar"
        QVERIFY(process.waitForFinished(30000));
        // A SIGTERM the program did not handle would show here as CrashExit, so passing means it
        // ended through its own exit path.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

private slots:
    void init()
    {
        programDir = zuvtest::freshCurrentDir();
        workDir = zuvtest::freshCurrentDir(); // stays current: the catalogue is made here
    }

    void startsServesAndShutsDown()
    {
        {
            // The block destroys this Database before the program opens the same catalogue in
            // workDir.
            Database catalogue;
            QVERIFY(catalogue.initDb());
            QVERIFY(catalogue.insertProduct(0, "789", "Arroz", "12,50", "11,00", "0", 0, 0) != -1);
        }
        QProcess process;
        startServing(process);
        if (QTest::currentTestFailed())
            return;
        const QStringList startup = logMessages(programDir);
        QCOMPARE(startup.first(), QString("Iniciando programa..."));
        QVERIFY(startup.indexOf("Inicializando servidor ZUV...") <
                startup.indexOf("Servidor de ZUV iniciado com sucesso"));
        QVERIFY(!startup.contains("Erro na inicializacao do servidor de ZUV"));

        zuvtest::FakeTerminal terminal;
        QVERIFY(terminal.connect());
        QVERIFY(terminal.scan("789"));
        // The two prices come back in the opposite order to insertProduct(): stored as 12,50 then
        // 11,00, answered as 11,00 then 12,50.
        QVERIFY(terminal.waitReceived("#Arroz|11,00|12,50", std::chrono::seconds(15)));
        terminal.close();

        stopProgram(process);
        if (QTest::currentTestFailed())
            return;
        const QStringList all = logMessages(programDir);
        const int finishing = all.indexOf("Finalizando servidor ZUV...");
        const int entering = all.indexOf("Entrando bTerminate...");
        const int leaving = all.indexOf("Saindo bTerminate...");
        // indexOf gives -1 for a missing line. With finishing at 0 or more, each later comparison
        // fails if its line is missing, not only if the order is wrong.
        QVERIFY(finishing >= 0);
        QVERIFY(entering > finishing);
        QVERIFY(leaving > entering);
    }

    void quitWaitsForAConnectTask()
    {
        QProcess process;
        startServing(process);
        if (QTest::currentTestFailed())
            return;
        zuvtest::FakeTerminal terminal;
        terminal.setVersion(""); // its connect task waits the whole 3000 ms for it
        QVERIFY(terminal.connect());
        // Built after connect(), because the terminal's local port is part of the logged text.
        const QString connected =
            QStringLiteral("Terminal conectado: 127.0.0.1:%1").arg(terminal.localPort());
        QVERIFY(waitForLog(programDir, connected, 5000));
        // The connect task is now in its wait; it ends it once the library let the terminal go.
        stopProgram(process);
        if (QTest::currentTestFailed())
            return;
        const QStringList all = logMessages(programDir);
        const int leaving = all.indexOf("Saindo bTerminate...");
        QVERIFY(leaving > all.indexOf(connected));
        // The task went on to read the version after the library let the terminal go.
        QVERIFY(all.lastIndexOf("Solicitada versao do terminal 127.0.0.1") > leaving);
        // Read after the program has ended: one row shows that the late connect task still stored
        // its terminal before exit.
        Database catalogue;
        QVERIFY(catalogue.initDb());
        QCOMPARE(catalogue.getTerminais().size(), 1);
    }

    void quitDropsQueuedConnects()
    {
        QProcess process;
        startServing(process);
        if (QTest::currentTestFailed())
            return;
        // 60 connects for a pool of 50 threads: 10 wait in its queue.
        std::vector<std::unique_ptr<zuvtest::FakeTerminal>> terminals;
        for (int i = 0; i < 60; ++i) {
            terminals.push_back(std::make_unique<zuvtest::FakeTerminal>());
            terminals.back()->setVersion(""); // each task waits its whole wait
            QVERIFY(terminals.back()->connect());
        }
        auto connectsStarted = [&] {
            return logMessages(programDir).filter(QRegularExpression("^Terminal conectado: ")).size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(connectsStarted(), 50, 10000);
        QElapsedTimer clock;
        clock.start();
        stopProgram(process);
        if (QTest::currentTestFailed())
            return;
        // The running ones end their wait; the queued ones never start.
        QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
        // The time limit alone would not prove this: two waits of 3000 ms in a row make 6000 ms,
        // still under 8000. A queued task that ran would raise the count to 51 or more.
        QCOMPARE(connectsStarted(), 50);
    }

    void secondProgramServesOnceThePortsAreFree()
    {
        QProcess first;
        startServing(first);
        if (QTest::currentTestFailed())
            return;

        // From here the members name the second program's folders, so the helpers and log checks
        // look at it; the first keeps running in the folders it was started with.
        programDir = zuvtest::freshCurrentDir();
        workDir = zuvtest::freshCurrentDir();
        QProcess second;
        startProgram(second, "libzuvLorvo.so");
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitForLog(programDir, "Erro na inicializacao do servidor de ZUV", 15000));
        // Frees the ports; the second program is not restarted, so its success line below has to
        // come from a new try of its own.
        stopProgram(first);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(waitForLog(programDir, "Servidor de ZUV iniciado com sucesso", 15000),
                 second.readAll().constData());
        zuvtest::FakeTerminal terminal;
        QVERIFY(terminal.connect());
        QVERIFY(terminal.scan("789"));
        // The second program's fresh workDir has no product 789, so the right answer is not-found.
        QVERIFY(terminal.waitReceived("#nfound", std::chrono::seconds(15)));
        terminal.close();
        stopProgram(second);
        // Said once, not at every try.
        QCOMPARE(logMessages(programDir).count("Erro na inicializacao do servidor de ZUV"), 1);
    }

    // Another program holds the catalogue's write lock: SIGTERM still ends the program soon,
    // and the rows it could not write are named in the log.
    void terminateUnderAHeldLock()
    {
        QProcess process;
        startServing(process);
        if (QTest::currentTestFailed())
            return;
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "lock-holder");
        db.setDatabaseName(workDir + "/zuv5000.db");
        QVERIFY(db.open());
        // On the heap so that it can be destroyed before its connection is closed and removed.
        auto hold = std::make_unique<QSqlQuery>(db);
        // BEGIN IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would take none until
        // the first write.
        QVERIFY(hold->exec("BEGIN IMMEDIATE"));
        std::vector<std::unique_ptr<zuvtest::FakeTerminal>> terminals;
        for (int i = 1; i <= 10; ++i) {
            terminals.push_back(std::make_unique<zuvtest::FakeTerminal>());
            terminals.back()->setLocalAddress("127.0.31." + std::to_string(i));
            QVERIFY(terminals.back()->connect());
        }
        QVERIFY(waitForLog(programDir, "Leitura de versao bem sucedida", 15000));
        // One failed insert proves that the lock is really in the program's way before it is told
        // to stop.
        QTRY_VERIFY_WITH_TIMEOUT(
            logMessages(programDir).filter(QRegularExpression("^Falha em insertTerminal: ")).size() > 0,
            20000);
        // Row by row, each waiting out the lock, this took more than 50 s.
        process.terminate();
        // Kept, not verified here: a failing QVERIFY would return and skip the rollback and the
        // clean-up of connection and process.
        const bool ended = process.waitForFinished(20000);
        hold->exec("ROLLBACK");
        hold.reset();
        db.close();
        // removeDatabase() wants no query or QSqlDatabase object still using the connection, so
        // the query and this handle are let go first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("lock-holder");
        if (!ended) {
            process.kill();
            process.waitForFinished(10000);
        }
        QVERIFY(ended);
        QCOMPARE(process.exitCode(), 0);
        const QStringList lost = logMessages(programDir).filter(
            QRegularExpression("^Terminais nao gravados no banco de dados ao encerrar: "));
        // All lost rows share one line; the size is checked before first(), which needs a
        // non-empty list.
        QCOMPARE(lost.size(), 1);
        QVERIFY2(lost.first().contains("(127.0.31."), qPrintable(lost.first()));
    }

    void libraryWithoutInitializeRunsWithoutPolling()
    {
        QProcess process;
        startProgram(process, "noinit/libzuvLorvo.so");
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(waitForLog(programDir, "Erro na inicializacao do servidor de ZUV", 15000),
                 process.readAll().constData());
        // Well past two polling ticks: the library is never asked for events.
        QTest::qWait(2500);
        // contains() on the list compares whole lines, so a longer function name that includes one
        // of these would not count.
        const QStringList calls = readFile(workDir + "/calls.txt").split('\n', Qt::SkipEmptyParts);
        QVERIFY2(!calls.contains("bConnect") && !calls.contains("bReceiveBarcode") &&
                     !calls.contains("bDisconnect"),
                 qPrintable(calls.join(' ')));
        const QStringList startup = logMessages(programDir);
        QCOMPARE(startup.first(), QString("Iniciando programa..."));
        QVERIFY(startup.indexOf("Inicializando servidor ZUV...") <
                startup.indexOf("Erro na inicializacao do servidor de ZUV"));
        QVERIFY(!startup.contains("Servidor de ZUV iniciado com sucesso"));

        stopProgram(process);
        // Shutdown passes through the bTerminate step even though initialisation never succeeded.
        QVERIFY(logMessages(programDir).contains("Finalizando servidor ZUV..."));
        QVERIFY(logMessages(programDir).contains("Saindo bTerminate..."));
    }
};

ZUV_TEST_MAIN(ZuvControllerStartupTest)
#include "ZuvControllerStartupTest.moc"
