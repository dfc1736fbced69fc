// Runs the main window on a real X display with a tray host and reports, one line
// each, what the tray test checks. Exit code: the event loop's, or 77 without a tray.
#include "Log.h"
#include "MainWindow.h"
#include "ViewController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// Flushes after each line, so a reader on a pipe gets it at once and the lines already reported
// survive a later crash.
void report(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Polls every 100 ms for about 10 seconds, since the tray host may still be starting; qWait keeps
// events flowing meanwhile.
bool waitForTray()
{
    QElapsedTimer clock;
    clock.start();
    while (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (clock.elapsed() > 10000)
            return false;
        QTest::qWait(100);
    }
    return true;
}

// Compares the whole text, case included, and returns the first match, or null when no entry has
// it.
QAction* action(QSystemTrayIcon* tray, const QString& text)
{
    for (QAction* candidate : tray->contextMenu()->actions())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// The steps build on each other: each starts from the window state the previous one left, so
// reordering them changes what the lines mean.
void checkTray(MainWindow& window, QSystemTrayIcon* tray)
{
    QStringList texts;
    // A separator becomes an empty field: entries A, separator, B are reported as "MENU A||B".
    for (QAction* entry : tray->contextMenu()->actions())
        texts << (entry->isSeparator() ? QString() : entry->text());
    report("MENU " + texts.join('|'));
    report("TOOLTIP " + tray->toolTip());
    report(QString("TRAY_VISIBLE %1").arg(tray->isVisible()));

    window.close();
    // Window state changes pass through the window manager, so each step gives events 200 ms to
    // arrive before reading the state.
    QTest::qWait(200);
    report(QString("AFTER_CLOSE visible=%1").arg(window.isVisible()));

    // Only a double click restores; a single click leaves the window hidden.
    emit tray->activated(QSystemTrayIcon::Trigger);
    QTest::qWait(200);
    report(QString("AFTER_CLICK visible=%1").arg(window.isVisible()));
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    QTest::qWait(200);
    report(QString("AFTER_DOUBLE_CLICK visible=%1").arg(window.isVisible()));

    action(tray, "Minimizar")->trigger();
    QTest::qWait(200);
    report(QString("AFTER_MINIMIZAR visible=%1").arg(window.isVisible()));
    action(tray, "Restaurar")->trigger();
    QTest::qWait(200);
    report(QString("AFTER_RESTAURAR visible=%1").arg(window.isVisible()));
    action(tray, "Maximizar")->trigger();
    QTest::qWait(200);
    report(QString("AFTER_MAXIMIZAR visible=%1 maximized=%2")
               .arg(window.isVisible())
               .arg(window.isMaximized()));
    action(tray, "Restaurar")->trigger();
    QTest::qWait(200);
    report(QString("AFTER_RESTAURAR_AGAIN maximized=%1").arg(window.isMaximized()));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir folder; // config.ini and the catalogue go here
    // Must come before the controller is built, so that relative file names resolve inside the
    // temporary directory.
    QDir::setCurrent(folder.path());
    if (!waitForTray()) {
        report("NO_TRAY");
        return 77;
    }
    // As start-up does when a tray exists.
    QApplication::setQuitOnLastWindowClosed(false);

    // Declared outside the block so that it outlives the window and the controller, which are
    // destroyed in that order before the log is read.
    int code = 0;
    {
        ViewController hub;
        MainWindow window(&hub);
        QObject::connect(&hub, &ViewController::showSystemTrayMessage,
                         [](QString title, QString, QSystemTrayIcon::MessageIcon) {
                             report("BALLOON " + title);
                         });
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            report("NOT_EXPOSED");
            return 3;
        }
        auto* tray = window.findChild<QSystemTrayIcon*>();
        if (!tray) {
            report("NO_TRAY_ICON");
            return 4;
        }
        checkTray(window, tray);
        // "Fechar" from inside the event loop, as the operator would.
        QTimer::singleShot(0, tray, [tray]() { action(tray, "Fechar")->trigger(); });
        // Bounds the run: if "Fechar" does not end the loop within 10 seconds, exec returns 5 and
        // the last line reads "EXIT 5".
        QTimer::singleShot(10000, &app, []() {
            report("LOOP_DID_NOT_END");
            QApplication::exit(5);
        });
        code = app.exec();
    }
    // Read after the block, so messages logged while the controller is being destroyed count too.
    if (Log::instance()->logLines().join('\n').contains("Finalizando servidor ZUV..."))
        report("CONTROLLER_QUIT");
    report(QString("EXIT %1").arg(code));
    return code;
}
