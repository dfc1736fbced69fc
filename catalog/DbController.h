#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class Database;
class Produto;
class ProdutoModel;
class ProdutoSortFilterProxyModel;
class QTimer;
class Terminal;

// The catalogue's face towards the rest of the program: owns one Database, the product
// model and its filter proxy; forwards lookups, terminal records, imports and the export;
// keeps the model in step with product edits; runs the automatic import on a timer.
class DbController : public QObject
{
    Q_OBJECT

public:
    explicit DbController(QObject* parent = nullptr, bool automaticImport = true);
    ~DbController() override;

    // Makes the product model the proxy's source and returns the proxy.
    ProdutoSortFilterProxyModel* getProxyModel();

    // The timer interval for an interval setting in minutes: 60000 ms unless positive,
    // at most what a signed 32-bit count of milliseconds holds.
    static int autoImportIntervalMs(const QString& minutes);
    // How long the automatic-import file must stay unchanged before it is taken; also the
    // wait before another look at a file that was still changing. 3 s unless set.
    static void setSettleWait(int ms);

    bool isImportRunning() const { return isLoad; }
    bool isAutomaticImportRunning() const { return isAutoLoad; }
    int autoImportInterval() const;
    bool isAutoImportActive() const;
    bool isDbOk() const { return dbOk; }
    // Whether a product list read after an import is still on its way to the model.
    bool isReloadRunning() const { return !reloads.isEmpty(); }
    // getProduct(codigo), with failed set when the lookup itself failed (not "not found").
    Produto* findProduct(const QString& codigo, bool* failed);

signals:
    void produtosChanged();
    void dbStatusChanged();
    void importStarted();
    void importFinished();
    void importProducts();
    void updateProgress(int percent);
    void importError(QString error);
    void deleteStarted();
    void deleteFinished();

public slots:
    bool initDb(QString dbtype, QString hostname, QString username, QString password,
                QString dbname);
    void exportProducts(QString path, int formato);
    void importProducts(QString path);
    void importIbptax(QString path);
    bool insertProduct(int id, QString codigo, QString descricao, QString varejo, QString atacado,
                       QString pesoqtd, QString ncm, QString origem);
    bool updateProduct(int id, QString codigo, QString descricao, QString varejo, QString atacado,
                       QString pesoqtd, QString ncm, QString origem);
    bool deleteProduct(int id);
    bool deleteProducts(QStringList indexList);
    void deleteProductsFinished();
    QString lastError();
    Produto* getProduct(QString codigo);
    Produto* getProduct(int id);
    QStringList getDisplayText(Produto* prod);
    QStringList getIbptax(QString ncm);
    bool loadData();
    void autoLoadData();
    void enableAutoImport(bool enable);
    void enableAutoDelete(bool enable);
    void setDisableIsLoad();
    QList<Terminal*> getTerminais();
    bool updateTerminal(const Terminal* terminal);
    bool insertTerminal(const Terminal* terminal);
    bool deleteTerminal(const Terminal* terminal);
    bool deleteTerminalByIp(QString ip);

private slots:
    void apagarArquivo();
    // After an import: reads the products on a pool thread, then fills the model here.
    void reloadInBackground();
    // The settle wait is over: import the file if it stayed the same, else wait again.
    void checkSettledFile();
    // The Database's importError: the import has ended.
    void importFailed();

private:
    void connectSignals();
    void notifyProductsChanged();
    void finishReload(QFutureWatcher<QList<Produto*>>* watcher, quint64 generation);
    // After a product change: a reload still running is stale, a new one takes its place.
    void supersedeReloads();
    // Takes the one import slot; false, logged, while another import holds it.
    bool claimImport(bool automatic);
    // After an automatic import: a file that changed since it was taken is looked at again soon.
    bool fileChangedSinceImport() const;

    Database* database;
    ProdutoModel* productModel;
    ProdutoSortFilterProxyModel* proxyModel;
    bool dbOk = false;
    QFuture<void> deleteFuture;
    QFutureWatcher<void> deleteWatcher;
    QTimer* autoImportTimer = nullptr;
    QTimer* settleTimer = nullptr;
    // The automatic-import file as last seen while waiting for it to stop changing.
    QString watchedFile;
    bool isLoad = false;
    bool isAutoLoad = false;
    bool automaticImport = true;
    // Size and times of the automatic-import file when its import started: only that file
    // is deleted afterwards.
    QString importedFile;
    // Every reload takes the next number; only the newest one fills the model.
    quint64 reloadGeneration = 0;
    QList<QFutureWatcher<QList<Produto*>>*> reloads;
};
