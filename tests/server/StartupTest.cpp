/*
 * Launches the built server as a child process and checks what it prints, logs and writes, first
 * without libzuvLorvo.so beside it and then with it. init() makes fresh folders before each test
 * and copies in the executable alone, so the library is present just where a test adds it. Program
 * folder and current directory are kept apart, which lets the checks tell that the log goes beside
 * the program and config.ini into the current directory.
 */
#include "ProgramProcess.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using zuvtest::builtFile;
using zuvtest::readFile;

} // namespace

// Runs the built program as a real process from a folder of its own, started from
// another current directory.
class StartupTest : public QObject
{
    Q_OBJECT

    QString programDir;
    QString workDir;
    // Given to the child as XDG_CONFIG_HOME, so that per-user configuration is looked up in an
    // empty folder and not in that of the account running the tests.
    QString userConfig;

    QProcess* start(QProcess& process)
    {
        QProcessEnvironment env;
        env.insert("XDG_CONFIG_HOME", userConfig);
        zuvtest::startProgram(process, programDir, workDir, env);
        return &process;
    }

    void copyIn(const QString& name)
    {
        // QFile::copy does not overwrite, so this relies on the fresh folder from init().
        QVERIFY2(QFile::copy(builtFile(name), QDir(programDir).filePath(name)),
                 qPrintable(builtFile(name)));
    }

private slots:
    void init()
    {
        userConfig = zuvtest::freshCurrentDir();
        programDir = zuvtest::freshCurrentDir();
        workDir = zuvtest::freshCurrentDir();
        copyIn("zuvserver");
    }

    void withoutLibraryStopsAtPresenceCheck()
    {
        QProcess process;
        start(process);
        QVERIFY(process.waitForStarted(10000));
        QVERIFY(process.waitForFinished(30000));
        // exitCode() means something only after a normal exit, so this comes first.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);

        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(err.contains("Can not get result from dll!"), qPrintable(err));
        // The message is known to be present, so first is at least 0 and second > first also fails
        // when "errorstring: " is missing, where indexOf gives -1.
        const int first = err.indexOf("Can not get result from dll!");
        const int second = err.indexOf("errorstring: ");
        QVERIFY2(second > first, qPrintable(err));
        QVERIFY(err.indexOf("zuvLorvo", second) > second); // the loader's own text follows

        // Nothing was set up: no log folder anywhere, config.ini not read.
        QVERIFY(!QDir(programDir).exists("log"));
        QVERIFY(!QDir(workDir).exists("log"));
        QVERIFY(!QFile::exists(QDir(programDir).filePath("config.ini")));
        QVERIFY(!QFile::exists(QDir(workDir).filePath("config.ini")));
    }

    void withLibraryLogsBesideTheProgram()
    {
        copyIn("libzuvLorvo.so");
        QProcess process;
        start(process);
        QVERIFY(process.waitForStarted(10000));

        const QString logFile = QDir(programDir).filePath("log/log.txt");
        const QString iniFile = QDir(workDir).filePath("config.ini");
        // Runs until its first log line is there and config.ini holds the defaults it writes.
        const auto started = [&] {
            return readFile(logFile).contains("Iniciando programa...") &&
                   readFile(iniFile).contains("nome_tabela_produto=");
        };
        QElapsedTimer clock;
        clock.start();
        // A program that dies early ends the wait at once instead of using up the 30 s.
        while (!started() && clock.elapsed() < 30000 && process.state() == QProcess::Running)
            QTest::qWait(50);
        // Read before terminate(), so that lines written during shutdown cannot satisfy the checks
        // below.
        const QByteArray log = readFile(logFile);
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(10000);
        }

        QVERIFY2(log.contains(" INFO ") && log.contains("\"Iniciando programa...\" "),
                 log.constData());
        QVERIFY(!QDir(workDir).exists("log"));
        // Settings belong to the current directory, never to the program's folder.
        QVERIFY(!QFile::exists(QDir(programDir).filePath("config.ini")));
        const QByteArray ini = readFile(iniFile);
        QVERIFY2(ini.contains("[database]") && ini.contains("nome_tabela_produto=produto"),
                 ini.constData());
    }
};

ZUV_TEST_MAIN(StartupTest)
#include "StartupTest.moc"
