#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the built zuvserver as a real process, from a program folder of its own, and reads
// its log file there.
namespace zuvtest {

// A file built beside the test executable (zuvserver, libzuvLorvo.so, ...).
QString builtFile(const QString& relative);

// Starts programDir/zuvserver offscreen with workDir as its current directory; only the
// program's own folder may supply the library. extra is added to the environment.
void startProgram(QProcess& process, const QString& programDir, const QString& workDir,
                  const QProcessEnvironment& extra = QProcessEnvironment());

// The messages of programDir/log/log.txt, in order (each line holds one in double quotes).
QStringList logMessages(const QString& programDir);

// Waits until the log holds the message; false when it did not come in time.
bool waitForLog(const QString& programDir, const QString& message, int timeoutMs);

} // namespace zuvtest
