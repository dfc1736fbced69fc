#pragma once

#include "DbController.h"
#include "TerminalLinkApi.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>
#include <qwindowdefs.h>

#include <atomic>
#include <functional>
#include <memory>

class Terminal;

// The server's side of the terminal link: polls the library's event queues once a
// second, connects terminals on its own pool, answers barcodes from the catalogue and
// speaks the terminal commands. Every Terminal field is written on the controller's
// own thread, so readers there (list model, editor) never see a half-written record.
class ZuvController : public QObject
{
    Q_OBJECT
public:
    explicit ZuvController(QObject* parent = nullptr);
    // The same controller over another function table (a stand-in library in tests).
    explicit ZuvController(const TerminalLinkApi& api, QObject* parent = nullptr);
    ~ZuvController() override;

    bool sendPrice(QString ip, uint port, QString line1, QString line2, QString line3,
                   QString line4);
    bool sendNotFound(QString ip, uint port);
    QString readConfiguration(QString ip, uint port);
    bool pushConfiguration(QString ip, uint port, QStringList configs);
    bool pushConfigurationToAll(QStringList configs);

    // A copy of the known terminals, in list order; safe from any thread.
    QList<Terminal*> terminalList();

    // The wait between reading a new terminal's MAC and its version (3000 ms).
    void setConnectWait(int milliseconds);

signals:
    void terminaisChanged();
    void terminalConectado(Terminal* terminal);
    void terminalDesconectado(Terminal* terminal);

public slots:
    bool init(WId handle);
    void start();
    void sendConfig(QString ip, uint port, QStringList configs);
    void sendConfig(QStringList configs);
    QStringList getConfig(QString ip, uint port);
    QString getVersion(QString ip, uint port);
    QString getMac(QString ip, uint port);
    void quit();
    void terminalRemovidoPeloUsuario(QString ip);

private slots:
    void process();

private:
    struct OwnerJob;

    void markAllDisconnected();
    void handleDisconnect(QString ip, uint port);
    Terminal* handleConnect(QString ip, uint port);
    void handleBarcode(QString ip, uint port, QString code);

    Terminal* findOrCreate(const QString& ip, uint port, const QString& mac);
    void finishConnect(Terminal* terminal, const QString& version);
    Terminal* findByIp(const QString& ip);
    QString probeVersion(const QString& ip, uint port, QString version);
    bool pushTo(const QString& ip, int port, const QString& terminalIp, const QStringList& configs);
    void runOnOwnerThread(const std::function<void()>& work);
    void runOwnerJobs();

    QTimer timer;
    QList<Terminal*> terminais;
    QMutex mutex;
    DbController dbController;
    QThreadPool pool;

    const TerminalLinkApi api;
    std::atomic<int> connectWait{3000};
    // Set while handleDisconnect emits with mutex held: connect steps must wait.
    bool emittingUnderLock = false;
    // Records created by a connect that are not yet appended to terminais, so that a
    // second connect of the same terminal finds them instead of making another one.
    QList<Terminal*> pendentes;
    // Work that pool threads hand to the controller's thread and wait for.
    QMutex jobsMutex;
    QWaitCondition jobsDone;
    QList<std::shared_ptr<OwnerJob>> jobs;
};
