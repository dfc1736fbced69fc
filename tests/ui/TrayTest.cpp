/*
 * Starts a private X server and a tray host once, then runs a separate helper program on that
 * display and checks the lines it prints. The display number chosen at start is kept in `display`
 * and handed to the tray host and the helper through their own DISPLAY variable, so the test
 * process keeps its environment. A failed start leaves its text in `skipReason`, which the test
 * turns into a skip. The tray host needs the display, so it starts second and stops first.
 */
#include "TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

// The window's tray behaviour on a real X server (Xvfb) with a real tray host
// (trayer); skipped where those cannot be started.
class TrayTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void closeHidesAndFecharQuits();

private:
    bool startDisplay(QString* reason);
    bool startTrayHost(QString* reason);
    static void stop(std::unique_ptr<QProcess>& process);

    std::unique_ptr<QProcess> xvfb;
    std::unique_ptr<QProcess> trayer;
    QString display;
    QString skipReason;
};

void TrayTest::initTestCase()
{
    // Both steps write the reason just before returning false, so an empty `skipReason` means that
    // display and tray host were both started.
    if (startDisplay(&skipReason))
        startTrayHost(&skipReason);
}

void TrayTest::cleanupTestCase()
{
    stop(trayer);
    stop(xvfb);
}

// Asks the process to end, waits up to 3 s, then kills it and waits again. The pointer is null
// afterwards, so a second call, or a call for a process never started, does nothing.
void TrayTest::stop(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    process->terminate();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
    process.reset();
}

bool TrayTest::startDisplay(QString* reason)
{
    const QString program = QStandardPaths::findExecutable("Xvfb");
    if (program.isEmpty()) {
        *reason = "Xvfb is not installed";
        return false;
    }
    for (int n = 90; n < 130; ++n) {
        // Either file marks the number as taken: with /tmp/.X90-lock present the search moves on
        // to :91. The last number tried is 129.
        if (QFile::exists(QString("/tmp/.X%1-lock").arg(n)) ||
            QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
            continue;
        xvfb = std::make_unique<QProcess>();
        xvfb->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        xvfb->start(program,
                    {QString(":%1").arg(n), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        // A program that cannot be launched would fail the same way for the next number, so the
        // search ends here instead of going on.
        if (!xvfb->waitForStarted(3000)) {
            *reason = "Xvfb does not start: " + xvfb->errorString();
            xvfb.reset();
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        const QString socket = QString("/tmp/.X11-unix/X%1").arg(n);
        // A started process does not yet accept clients; its socket tells when it does. The wait
        // also ends after 5 s or when the server exits, and qWait keeps events running so that
        // state() stays current.
        while (clock.elapsed() < 5000 && xvfb->state() == QProcess::Running &&
               !QFile::exists(socket))
            QTest::qWait(50);
        // Gives a server that is about to exit time to do so. The socket alone proves little,
        // since another server may have made it, so the process state is looked at again.
        QTest::qWait(100);
        if (QFile::exists(socket) && xvfb->state() == QProcess::Running) {
            display = QString(":%1").arg(n);
            return true;
        }
        stop(xvfb); // display taken meanwhile, or Xvfb refused: try the next one
    }
    *reason = "no free X display for Xvfb";
    return false;
}

bool TrayTest::startTrayHost(QString* reason)
{
    const QString program = QStandardPaths::findExecutable("trayer");
    if (program.isEmpty()) {
        *reason = "trayer is not installed";
        return false;
    }
    trayer = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    trayer->setProcessEnvironment(env);
    trayer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    trayer->start(program, {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                            "120", "--height", "24"});
    if (!trayer->waitForStarted(3000)) {
        *reason = "trayer does not start: " + trayer->errorString();
        trayer.reset();
        return false;
    }
    return true;
}

void TrayTest::closeHidesAndFecharQuits()
{
    if (!skipReason.isEmpty())
        QSKIP(qPrintable(skipReason));
    if (!QFile::exists(ZUV_TRAY_HELPER))
        QSKIP("the tray helper was not built");

    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QString(ZUV_TRAY_HELPER), QStringList());
    QVERIFY(helper.waitForStarted(5000));
    // The kill after 60 s keeps a hanging helper from outliving the test.
    if (!helper.waitForFinished(60000)) {
        helper.kill();
        helper.waitForFinished(3000);
        QFAIL("the tray helper did not finish");
    }
    const QStringList lines =
        QString::fromUtf8(helper.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // 77 is the helper's exit code for a missing tray, so it is handled before the output is
    // checked.
    if (helper.exitCode() == 77)
        QSKIP("the tray host did not offer a system tray on the Xvfb display");

    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QVERIFY2(lines.contains("MENU Minimizar|Maximizar|Restaurar||Fechar"),
             qPrintable(lines.join(" / ")));
    QVERIFY(lines.contains("TOOLTIP Servidor ZUV"));
    QVERIFY(lines.contains("TRAY_VISIBLE 1"));
    // Closing the window hides it, keeps the program running and says so in a balloon.
    const int closed = lines.indexOf("AFTER_CLOSE visible=0");
    // Index 0 is refused as well as -1, because the balloon line is read from the place just
    // before this one.
    QVERIFY2(closed > 0, qPrintable(lines.join(" / ")));
    QCOMPARE(lines.at(closed - 1), QString("BALLOON Sistema executando em background."));
    QVERIFY(lines.contains("AFTER_CLICK visible=0"));
    QVERIFY(lines.contains("AFTER_DOUBLE_CLICK visible=1"));
    QVERIFY(lines.contains("AFTER_MINIMIZAR visible=0"));
    QVERIFY(lines.contains("AFTER_RESTAURAR visible=1"));
    QVERIFY(lines.contains("AFTER_MAXIMIZAR visible=1 maximized=1"));
    QVERIFY(lines.contains("AFTER_RESTAURAR_AGAIN maximized=0"));
    QVERIFY(!lines.contains("LOOP_DID_NOT_END"));
    QVERIFY(lines.contains("CONTROLLER_QUIT")); // "Fechar" stops the terminal link first
    QCOMPARE(lines.last(), QString("EXIT 0"));
    QCOMPARE(helper.exitCode(), 0);
}

ZUV_TEST_MAIN(TrayTest)
#include "TrayTest.moc"
