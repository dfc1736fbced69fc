#include "DbController.h"

#include "Config.h"
#include "Database.h"
#include "Log.h"
#include "Produto.h"
#include "ProdutoModel.h"
#include "ProdutoSortFilterProxyModel.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent>

#include <limits>

namespace {

const int kMinuteMs = 60000;
// A shop system writing the file pauses now and then; a few seconds of quiet mean it is done.
int settleWaitMs = 3000;
const QString kImportRunning = QStringLiteral("Existe outra importação em andamento");

void logInfo(const QString& text)
{
    Log::instance()->info(text);
}

void logError(const QString& text)
{
    Log::instance()->error(text);
}

QString sistema(const char* key)
{
    return Config::instance()->sistema(QLatin1String(key));
}

// Base 10, 0 for anything that is not a number.
int toInt(const QString& text)
{
    return text.toInt(nullptr, 10);
}

// The interval setting in minutes, 0 if not a number. Digits too many for any integer
// still mean a very long interval, not the shortest one.
qint64 minutesOf(const QString& text)
{
    bool isNumber = false;
    const qint64 n = text.toLongLong(&isNumber, 10);
    if (isNumber) {
        return n;
    }
    static const QRegularExpression manyDigits(QStringLiteral("\\A\\s*\\+?[0-9]+\\s*\\z"));
    return manyDigits.match(text).hasMatch() ? std::numeric_limits<qint64>::max() : 0;
}

// What tells one file from another put in its place: size, modification and status-change
// times (a rename onto the name or any rewrite changes them). Empty when there is no file.
QString fileStamp(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QString();
    return QStringLiteral("%1|%2|%3")
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.metadataChangeTime().toMSecsSinceEpoch());
}

} // namespace

DbController::DbController(QObject* parent, bool automaticImport)
    : QObject(parent), database(new Database(this)), productModel(new ProdutoModel(this)),
      proxyModel(new ProdutoSortFilterProxyModel), automaticImport(automaticImport)
{
    proxyModel->setSourceModel(productModel);
    connectSignals();

    autoImportTimer = new QTimer(this);
    connect(autoImportTimer, &QTimer::timeout, this, &DbController::autoLoadData);
    settleTimer = new QTimer(this);
    settleTimer->setSingleShot(true);
    connect(settleTimer, &QTimer::timeout, this, &DbController::checkSettledFile);

    dbOk = database->initDb();
    if (dbOk) {
        logInfo(QStringLiteral("Inicializacao do banco de dados bem sucedida"));
    } else {
        logError(QStringLiteral("Falha na inicializacao do banco de dados"));
    }

    if (automaticImport && sistema("importacao_automatica") == QLatin1String("1")) {
        enableAutoImport(true);
        autoLoadData();
        emit importStarted();
    } else {
        enableAutoImport(false);
        loadData();
    }
}

DbController::~DbController()
{
    autoImportTimer->stop();
    settleTimer->stop();
    // A job still running uses the Database and the model: wait for it. Its signals need
    // no receiver any more, and none may reach this half-destroyed object.
    disconnect(database, nullptr, this, nullptr);
    disconnect(productModel, nullptr, this, nullptr);
    disconnect(&deleteWatcher, nullptr, this, nullptr);
    database->importFuture.waitForFinished();
    deleteFuture.waitForFinished();
    // Lists read for the model that never reached it.
    for (QFutureWatcher<QList<Produto*>>* watcher : qAsConst(reloads)) {
        disconnect(watcher, nullptr, this, nullptr);
        watcher->waitForFinished();
        qDeleteAll(watcher->result());
    }

    delete proxyModel;
    delete productModel;
    delete database;
}

void DbController::connectSignals()
{
    connect(database, &Database::importStarted, this, &DbController::importStarted);
    connect(database, &Database::importFinished, this, &DbController::importFinished);
    connect(database, &Database::importFinished, this, &DbController::reloadInBackground);
    connect(database, &Database::updateProgress, this, &DbController::updateProgress);
    connect(database, &Database::importError, this, &DbController::importError);
    connect(database, &Database::produtosChanged, this, &DbController::produtosChanged);
    connect(database, &Database::importFinished, this, &DbController::apagarArquivo);
    connect(database, &Database::importError, this, &DbController::importFailed);
    connect(&deleteWatcher, &QFutureWatcher<void>::finished, this,
            &DbController::deleteProductsFinished);
    connect(productModel, &ProdutoModel::updateProgress, this, &DbController::updateProgress);
}

ProdutoSortFilterProxyModel* DbController::getProxyModel()
{
    if (proxyModel->sourceModel() != productModel) {
        proxyModel->setSourceModel(productModel);
    }
    return proxyModel;
}

int DbController::autoImportIntervalMs(const QString& minutes)
{
    const qint64 n = minutesOf(minutes);
    if (n <= 0) {
        return kMinuteMs;
    }
    // The timer counts in a signed 32-bit number of milliseconds.
    const int longest = std::numeric_limits<int>::max();
    return n > longest / kMinuteMs ? longest : int(n * kMinuteMs);
}

void DbController::setSettleWait(int ms)
{
    settleWaitMs = qMax(0, ms);
}

int DbController::autoImportInterval() const
{
    return autoImportTimer->interval();
}

bool DbController::isAutoImportActive() const
{
    return autoImportTimer->isActive();
}

bool DbController::initDb(QString dbtype, QString hostname, QString username, QString password,
                          QString dbname)
{
    return database->initDb(dbtype, hostname, username, password, dbname);
}

void DbController::exportProducts(QString path, int formato)
{
    database->exportProducts(path, formato);
}

void DbController::importProducts(QString path)
{
    if (!claimImport(false)) {
        return;
    }
    database->importProducts(path);
}

void DbController::importIbptax(QString path)
{
    if (!claimImport(false)) {
        return;
    }
    database->importIbptax(path);
}

bool DbController::insertProduct(int id, QString codigo, QString descricao, QString varejo,
                                 QString atacado, QString pesoqtd, QString ncm, QString origem)
{
    if (id != 0) {
        return updateProduct(id, codigo, descricao, varejo, atacado, pesoqtd, ncm, origem);
    }
    const int newId = database->insertProduct(0, codigo, descricao, varejo, atacado, pesoqtd,
                                              toInt(ncm), toInt(origem));
    if (newId == -1) {
        return false;
    }
    productModel->addProduto(database->getProductById(newId));
    notifyProductsChanged();
    supersedeReloads();
    return true;
}

bool DbController::updateProduct(int id, QString codigo, QString descricao, QString varejo,
                                 QString atacado, QString pesoqtd, QString ncm, QString origem)
{
    logInfo(QStringLiteral("UPDATE PROD DBCONTROL"));
    if (!database->updateProduct(id, codigo, descricao, varejo, atacado, pesoqtd, toInt(ncm),
                                 toInt(origem))) {
        return false;
    }
    productModel->replaceProduto(database->getProductById(id));
    notifyProductsChanged();
    supersedeReloads();
    return true;
}

bool DbController::deleteProduct(int id)
{
    if (!database->deleteProduct(id)) {
        return false;
    }
    productModel->removeProduto(id);
    notifyProductsChanged();
    supersedeReloads();
    return true;
}

bool DbController::deleteProducts(QStringList indexList)
{
    // The texts are rows of the proxy as the product page shows it.
    QList<int> ids;
    ids.reserve(indexList.size());
    for (const QString& text : qAsConst(indexList)) {
        const QModelIndex index = proxyModel->index(toInt(text), ProdutoModel::IdColumn);
        ids.append(proxyModel->data(index).toInt());
    }
    if (!database->deleteProducts(ids)) {
        return false;
    }
    emit deleteStarted();
    deleteFuture = QtConcurrent::run(productModel, &ProdutoModel::removeProdutos, ids);
    deleteWatcher.setFuture(deleteFuture);
    supersedeReloads();
    return true;
}

void DbController::deleteProductsFinished()
{
    emit deleteFinished();
    notifyProductsChanged();
}

QString DbController::lastError()
{
    return database->lastError();
}

Produto* DbController::getProduct(QString codigo)
{
    return database->getProduct(codigo);
}

Produto* DbController::findProduct(const QString& codigo, bool* failed)
{
    return database->findProduct(codigo, failed);
}

Produto* DbController::getProduct(int id)
{
    return database->getProductById(id);
}

QStringList DbController::getDisplayText(Produto* prod)
{
    return database->getDisplayText(prod);
}

QStringList DbController::getIbptax(QString ncm)
{
    return database->getIbptax(ncm);
}

bool DbController::loadData()
{
    ++reloadGeneration; // a reload still running brings older rows than these
    productModel->setList(database->getProducts());
    notifyProductsChanged();
    return true;
}

void DbController::reloadInBackground()
{
    // A large catalogue takes seconds to read; the GUI thread, which also serves the
    // terminals, must not wait for it. The pool thread reads through its own connection.
    const quint64 generation = ++reloadGeneration;
    auto* watcher = new QFutureWatcher<QList<Produto*>>(this);
    reloads.append(watcher);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, generation] { finishReload(watcher, generation); });
    Database* source = database;
    QThread* home = thread();
    watcher->setFuture(QtConcurrent::run([source, home] {
        QList<Produto*> list = source->getProducts();
        for (Produto* produto : qAsConst(list))
            produto->moveToThread(home);
        return list;
    }));
}

void DbController::supersedeReloads()
{
    // A list read before this change is older than the model now: it must not replace it.
    // A new read brings both the import's rows and this change.
    if (!reloads.isEmpty())
        reloadInBackground();
}

void DbController::finishReload(QFutureWatcher<QList<Produto*>>* watcher, quint64 generation)
{
    reloads.removeOne(watcher);
    watcher->deleteLater();
    const QList<Produto*> list = watcher->result();
    if (generation != reloadGeneration) {
        qDeleteAll(list); // a newer reload or a direct load came after this one
        return;
    }
    productModel->setList(list);
    notifyProductsChanged();
}

void DbController::autoLoadData()
{
    if (!claimImport(true)) {
        return;
    }
    const QString path = sistema("importacao_automatica_dir");
    logInfo(QStringLiteral(
        "Importacao automatica iniciada! Buscando arquivo para importar automaticamente..."));
    logInfo(QStringLiteral("Caminho do arquivo: %1").arg(path));
    if (QFileInfo(path).isFile()) {
        // A file still being written would be imported cut short: it is taken only once
        // it has stayed the same across the wait.
        watchedFile = fileStamp(path);
        logInfo(QStringLiteral("Arquivo encontrado, iniciando importacao..."));
        settleTimer->start(settleWaitMs);
    } else {
        logInfo(QStringLiteral("Arquivo nao encontrado."));
        setDisableIsLoad();
    }
}

void DbController::checkSettledFile()
{
    if (!isAutoLoad) {
        return;
    }
    const QString path = sistema("importacao_automatica_dir");
    const QString stamp = fileStamp(path);
    if (stamp.isEmpty()) {
        logInfo(QStringLiteral("Arquivo nao encontrado."));
        setDisableIsLoad();
        return;
    }
    if (stamp != watchedFile) {
        logInfo(QStringLiteral("Arquivo ainda em gravacao, nova tentativa em instantes"));
        watchedFile = stamp;
        settleTimer->start(settleWaitMs);
        return;
    }
    emit importStarted();
    importedFile = stamp;
    database->importProducts(QUrl::fromLocalFile(path).toString());
}

void DbController::enableAutoImport(bool enable)
{
    autoImportTimer->stop();
    if (!enable) {
        logInfo(QStringLiteral("Importacao automatica desabilitada"));
        if (settleTimer->isActive()) {
            // Still waiting for the file: nothing was imported yet, and nothing will be.
            settleTimer->stop();
            setDisableIsLoad();
        }
        return;
    }
    const QString minutes = sistema("importacao_automatica_intervalo");
    logInfo(QStringLiteral("Importacao automatica habilitada"));
    logInfo(QStringLiteral("Intervalo de tempo da importacao (minutos): ") + minutes);
    logInfo(QStringLiteral("Arquivo de importacao automatica: ") +
            sistema("importacao_automatica_dir"));
    autoImportTimer->setSingleShot(false);
    autoImportTimer->start(autoImportIntervalMs(minutes));
}

void DbController::enableAutoDelete(bool enable)
{
    logInfo(enable ? QStringLiteral("Exclusão automática do arquivo habilitada")
                   : QStringLiteral("Exclusão automática do arquivo desabilitada"));
}

void DbController::setDisableIsLoad()
{
    isLoad = false;
    isAutoLoad = false;
}

QList<Terminal*> DbController::getTerminais()
{
    return database->getTerminais();
}

bool DbController::updateTerminal(const Terminal* terminal)
{
    return database->updateTerminal(terminal);
}

bool DbController::insertTerminal(const Terminal* terminal)
{
    return database->insertTerminal(terminal);
}

bool DbController::deleteTerminal(const Terminal* terminal)
{
    return database->deleteTerminal(terminal);
}

bool DbController::deleteTerminalByIp(QString ip)
{
    return database->deleteTerminalByIp(ip);
}

void DbController::apagarArquivo()
{
    const bool automatic = isAutoLoad;
    const bool changed = automatic && fileChangedSinceImport();
    if (automatic && sistema("exclusao_automatica") == QLatin1String("1")) {
        logInfo(QStringLiteral("Importacao finalizada. Apagando arquivo..."));
        const QString path = sistema("importacao_automatica_dir");
        if (!QFile::exists(path)) {
            logError(QStringLiteral("Arquivo nao encontrado."));
        } else if (changed) {
            // Put in place while the import ran: not read yet, so it is imported next.
            Log::instance()->warn(
                QStringLiteral("Arquivo de importacao substituido durante a importacao, nao foi "
                               "apagado"));
        } else if (QFile::remove(path)) {
            logInfo(QStringLiteral("Arquivo apagado com sucesso"));
        } else {
            logError(QStringLiteral("Falha ao apagar arquivo de importacao"));
        }
    }
    setDisableIsLoad();
    if (changed) {
        autoLoadData();
    }
}

void DbController::importFailed()
{
    // A file that changed while it was being taken fails its copy check: another look soon.
    const bool retry = isAutoLoad && fileChangedSinceImport();
    setDisableIsLoad();
    if (retry) {
        autoLoadData();
    }
}

bool DbController::fileChangedSinceImport() const
{
    const QString stamp = fileStamp(sistema("importacao_automatica_dir"));
    return !stamp.isEmpty() && stamp != importedFile;
}

void DbController::notifyProductsChanged()
{
    // The model announces its own rows, so the proxy keeps itself sorted and filtered: a
    // further invalidate would sort a large catalogue once more on the GUI thread.
    emit produtosChanged();
}

bool DbController::claimImport(bool automatic)
{
    if (isLoad) {
        logInfo(kImportRunning);
        return false;
    }
    isLoad = true;
    isAutoLoad = automatic;
    return true;
}
