#include "Log.h"
#include "MainWindow.h"
#include "QtTranslation.h"
#include "TerminalLinkApi.h"
#include "ViewController.h"
#include "ZuvController.h"
#include "platform/TerminationSignal.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QLibrary>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

namespace {

constexpr int retryIntervalMs = 1000;
constexpr qint64 retryLogIntervalMs = 60 * 1000;

void serverStarted(ZuvController& controller)
{
    Log::instance()->info(QStringLiteral("Servidor de ZUV iniciado com sucesso"));
    controller.start();
}

// While another process holds the terminal ports the library cannot start: try again each
// second, saying so once a minute, and serve as soon as they are free.
void retryInit(ZuvController& controller, WId handle, QTimer& retry)
{
    const auto sinceLogged = std::make_shared<QElapsedTimer>();
    sinceLogged->start();
    retry.setInterval(retryIntervalMs);
    QObject::connect(&retry, &QTimer::timeout, &controller, [&controller, &retry, handle,
                                                             sinceLogged] {
        if (controller.initLibrary(handle)) {
            retry.stop();
            serverStarted(controller);
        } else if (sinceLogged->elapsed() >= retryLogIntervalMs) {
            Log::instance()->error(QStringLiteral("Erro na inicializacao do servidor de ZUV"));
            sinceLogged->restart();
        }
    });
    retry.start();
}

} // namespace

int main(int argc, char* argv[])
{
    // The binding has already resolved the library's names during static initialisation.
    (void)TerminalLinkApi::instance();

    auto* app = new QApplication(argc, argv);
    QtTranslation::install(app);
    auto* appDir = new QDir(QCoreApplication::applicationDirPath());

    auto* library = new QLibrary(QStringLiteral("zuvLorvo"));
    library->load();
    if (!library->isLoaded()) {
        qDebug().noquote() << "Can not get result from dll!";
        qDebug().noquote() << "errorstring: " + library->errorString();
        library->unload();
        delete library;
        delete appDir;
        delete app;
        return 1;
    }

    if (!appDir->exists(QStringLiteral("log")))
        appDir->mkdir(QStringLiteral("log"));
    auto* logDir = new QDir(appDir->filePath(QStringLiteral("log")));
    Log::instance()->setDestination(logDir->filePath(QStringLiteral("log.txt")));
    Log::instance()->info(QStringLiteral("Iniciando programa..."));

    int code = 0;
    {
        // The hub builds the terminal controller first, then its own catalogue controller.
        ViewController viewController;
        ZuvController& zuvController = viewController.zuvController;
        MainWindow window(&viewController);
        // With a tray, closing the window only hides it; "Fechar" in the tray quits.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QApplication::setQuitOnLastWindowClosed(false);
        TerminationSignal termination;
        QObject::connect(&termination, &TerminationSignal::requested, app, [&] {
            zuvController.quit();
            app->quit();
        });

        Log::instance()->info(QStringLiteral("Inicializando servidor ZUV..."));
        const WId handle = window.winId();
        QTimer retry;
        if (zuvController.init(handle)) {
            serverStarted(zuvController);
        } else {
            Log::instance()->error(QStringLiteral("Erro na inicializacao do servidor de ZUV"));
            // Without bInitialize there is nothing to try again.
            if (TerminalLinkApi::instance().bInitialize)
                retryInit(zuvController, handle, retry);
        }
        window.show();
        code = app->exec();
    }

    delete logDir;
    delete library; // stays loaded: QLibrary does not unload on destruction
    delete appDir;
    delete app;
    return code;
}
