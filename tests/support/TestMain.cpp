/*
 * Runs a test object with its current directory and configuration folder in temporary folders,
 * which one static list keeps alive until the run is over. freshCurrentDir may be called again
 * during a test: earlier folders then stay until runInTempDir clears the list.
 */
#include "TestMain.h"

#include "OwnNetwork.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace zuvtest {

namespace {
std::vector<std::unique_ptr<QTemporaryDir>>& folders()
{
    static std::vector<std::unique_ptr<QTemporaryDir>> all;
    return all;
}
} // namespace

QString freshCurrentDir()
{
    auto dir = std::make_unique<QTemporaryDir>();
    const QString path = dir->path();
    QDir::setCurrent(path);
    folders().push_back(std::move(dir));
    return path;
}

int runInTempDir(int argc, char** argv, QObject* (*makeTest)(), Network network)
{
    // Before the application object, which may start threads.
    if (network == Network::Own && !runInOwnNetwork())
        return kSkippedExitCode;
    // Has to be set before QApplication is built, as that is when the platform is chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Keeps the password key of the tests out of the user's real configuration folder.
    auto configHome = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", configHome->path().toLocal8Bit());
    folders().push_back(std::move(configHome));
    freshCurrentDir();
    std::unique_ptr<QObject> test(makeTest());
    const int rc = QTest::qExec(test.get(), argc, argv);
    // The test object goes first, while its files still exist; then the process leaves the folder
    // before it is removed.
    test.reset();
    QDir::setCurrent(QDir::tempPath());
    folders().clear();
    return rc;
}

} // namespace zuvtest
