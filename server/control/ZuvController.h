#pragma once

#include "DbController.h"
#include "TerminalLinkApi.h"
#include "TerminalRowWriter.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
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

    // The library's bInitialize and vGetMsgWinReceiveDataZR alone, so that start-up can try
    // again while another process holds the terminal ports.
    bool initLibrary(WId handle);

    // Waits until every terminal row handed to the writer thread is in the catalogue.
    void waitForStores();
    // Terminal rows not yet written (at most one a terminal).
    int pendingStores();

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
    struct Barcode
    {
        QString ip;
        uint port;
        QString code;
    };

    void markAllDisconnected();
    void handleDisconnect(QString ip, uint port);
    Terminal* handleConnect(QString ip, uint port, quint64 since);
    void handleBarcode(QString ip, uint port, QString code);
    void answerBarcode(Terminal* terminal, const QString& ip, uint port, const QString& code);
    void takeBarcodes();
    bool takeFromLibrary(Barcode& barcode);
    void keepNewest(const Barcode& barcode);
    void collectWaiting();
    bool nextInTurn(const QHash<QString, int>& served, int maxPerTick, Barcode& barcode);
    bool isParked(const QString& ip);
    void connectThenAnswer(const Barcode& barcode);
    void answerWaiting(const QString& ip, Terminal* terminal);
    void startConnect(const QString& ip, uint port, quint64 since);
    void forgetOldDisconnects();

    Terminal* findOrCreate(const QString& ip, uint port, const QString& mac);
    void finishConnect(Terminal* terminal, const QString& version, bool left);
    bool leftSince(const QString& ip, uint port, quint64 since) const;
    void store(const Terminal* terminal, bool isNew);
    Terminal* findByIp(const QString& ip);
    Terminal* findPending(const QString& ip);
    QString probeVersion(const QString& ip, uint port, QString version);
    bool waitForVersion(const QString& ip, uint port, bool read, QString& version);
    QString versionRead(bool read, const QString& version);
    bool pushTo(const QString& ip, int port, const QString& terminalIp, const QStringList& configs);
    void runOnOwnerThread(const std::function<void()>& work);
    void runOwnerJobs();

    QTimer timer;
    QList<Terminal*> terminais;
    QMutex mutex;
    DbController dbController;
    QThreadPool pool;
    // Terminal rows are written on one writer thread, in the order this thread made them.
    TerminalRowWriter writer{dbController};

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


    // Disconnects are numbered; a connect task that a later disconnect of its connection
    // overtook leaves the record disconnected. Controller's thread only.
    quint64 eventCount = 0;
    struct Left
    {
        quint64 number;
        qint64 atMs;
    };
    QHash<QString, Left> recentlyLeft; // by "ip:port", the last minute's disconnects
    // The newest code of each connection that is not answered yet (by "ip:port"): one at
    // most, so an older scan is never answered after a newer one. turns holds those
    // connections in the order they are served, a tick going on where the last one stopped.
    // Controller's thread only.
    QHash<QString, Barcode> waitingCodes;
    QList<QString> turns;
    // Terminals being connected for a code of theirs (by ip): their code waits for it.
    QSet<QString> connectingForCode;
    std::atomic<bool> stopping{false};
};
