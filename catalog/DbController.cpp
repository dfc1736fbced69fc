#include "DbController.h"

#include "Database.h"
#include "ProdutoModel.h"
#include "ProdutoSortFilterProxyModel.h"

#include <QTimer>

DbController::DbController(QObject* parent, bool automaticImport)
    : QObject(parent), database(new Database(this)), productModel(new ProdutoModel(this)),
      proxyModel(new ProdutoSortFilterProxyModel), autoImportTimer(new QTimer(this)),
      automaticImport(automaticImport)
{
}

DbController::~DbController()
{
    delete proxyModel;
}

ProdutoSortFilterProxyModel* DbController::getProxyModel()
{
    proxyModel->setSourceModel(productModel);
    return proxyModel;
}

int DbController::autoImportIntervalMs(const QString&)
{
    return 60000;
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

void DbController::importProducts(QString) {}

void DbController::importIbptax(QString) {}

bool DbController::insertProduct(int, QString, QString, QString, QString, QString, QString, QString)
{
    return false;
}

bool DbController::updateProduct(int, QString, QString, QString, QString, QString, QString, QString)
{
    return false;
}

bool DbController::deleteProduct(int)
{
    return false;
}

bool DbController::deleteProducts(QStringList)
{
    return false;
}

void DbController::deleteProductsFinished() {}

QString DbController::lastError()
{
    return database->lastError();
}

Produto* DbController::getProduct(QString codigo)
{
    return database->getProduct(codigo);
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
    return true;
}

void DbController::autoLoadData() {}

void DbController::enableAutoImport(bool) {}

void DbController::enableAutoDelete(bool) {}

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

void DbController::apagarArquivo() {}

void DbController::connectSignals() {}

void DbController::invalidateAndNotify() {}
