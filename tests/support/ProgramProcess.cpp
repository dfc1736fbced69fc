/*
 * Starts the server as a child process and follows it through its log file, which is read whole
 * again at each look. waitForLog polls through logMessages, so a test can start the program and
 * then wait until a given message appears.
 */
#include "ProgramProcess.h"

#include "TestFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

namespace zuvtest {

QString builtFile(const QString& relative)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + relative;
}

void startProgram(QProcess& process, const QString& programDir, const QString& workDir,
                  const QProcessEnvironment& extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("LD_LIBRARY_PATH");
    // Inserted last, so the caller's values win over the settings above, even over the removal of
    // LD_LIBRARY_PATH.
    env.insert(extra);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workDir);
    process.start(programDir + "/zuvserver", QStringList());
}

QStringList logMessages(const QString& programDir)
{
    QStringList messages;
    const QStringList lines = QString::fromUtf8(readFile(programDir + "/log/log.txt")).split('\n');
    for (const QString& line : lines) {
        // The outermost quotes bound the message, so quotes inside it are kept; a line without two
        // quotes is skipped.
        const int open = line.indexOf('"');
        const int close = line.lastIndexOf('"');
        if (open >= 0 && close > open)
            messages.append(line.mid(open + 1, close - open - 1));
    }
    return messages;
}

bool waitForLog(const QString& programDir, const QString& message, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // qWait runs the event loop between looks, so the test's QProcess signals and timers still
    // arrive.
    while (!logMessages(programDir).contains(message) && clock.elapsed() < timeoutMs)
        QTest::qWait(50);
    return logMessages(programDir).contains(message);
}

} // namespace zuvtest
