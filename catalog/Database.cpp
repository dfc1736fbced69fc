#include "Database.h"

#include "Produto.h"
#include "Terminal.h"

Database::Database(QObject* parent) : QObject(parent) {}

Database::~Database() = default;

QSqlDatabase Database::getConnection()
{
    return QSqlDatabase();
}
void Database::removeConnection(const QString&) {}
void Database::beginImmediate(QSqlDatabase) {}
void Database::commitTransaction(QSqlDatabase) {}
QString Database::priceToCents(const QString&)
{
    return QStringLiteral("0");
}
QString Database::removeQuotes(const QString& valor)
{
    return valor;
}
QString Database::formatMoney(qint64)
{
    return QString();
}
QList<Produto*> Database::getProducts()
{
    return {};
}
bool Database::productExists(const QString&)
{
    return false;
}
QString Database::extractMaskField(const QString&, const QString&, const QString&)
{
    return QString();
}
QString Database::replacePlaceholder(const QString& line, const QString&, const QString&)
{
    return line;
}
QString Database::sqlName(const QString& key)
{
    return key;
}
bool Database::initDb()
{
    return false;
}
bool Database::initDb(QString, QString, QString, QString, QString)
{
    return false;
}
int Database::insertProduct(int, QString, QString, QString, QString, QString, int, int)
{
    return -1;
}
bool Database::updateProduct(int, QString, QString, QString, QString, QString, int, int)
{
    return false;
}
bool Database::deleteProduct(int)
{
    return false;
}
bool Database::deleteProducts(QList<int>)
{
    return false;
}
QList<Terminal*> Database::getTerminais()
{
    return {};
}
bool Database::updateTerminal(const Terminal*)
{
    return false;
}
bool Database::insertTerminal(const Terminal*)
{
    return false;
}
bool Database::deleteTerminal(const Terminal*)
{
    return false;
}
bool Database::deleteTerminalByIp(QString)
{
    return false;
}
QStringList Database::getDisplayText(Produto*)
{
    return {};
}
void Database::setPrecoBalanca(Produto*, QString, int) {}
bool Database::hasProduct(QString)
{
    return false;
}
QString Database::corrigirCasasDecimais(QString valor, int)
{
    return valor;
}
Produto* Database::getProduct(QString)
{
    return nullptr;
}
Produto* Database::getProductById(int)
{
    return nullptr;
}
QStringList Database::getIbptax(QString)
{
    return {};
}
QString Database::lastError()
{
    QMutexLocker locker(&m_lastErrorLock);
    return m_lastError;
}
void Database::setLastError(const QString& text)
{
    QMutexLocker locker(&m_lastErrorLock);
    m_lastError = text;
}
