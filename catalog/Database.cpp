// Database: connections, schema, transactions, the last error and the failure lines.
#include "Database.h"

#include "Config.h"
#include "DatabaseShared.h"
#include "Log.h"

#include <QHash>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadStorage>
#include <QVariant>

#include <sqlite3.h>

using DatabaseShared::logError;
using DatabaseShared::logInfo;

namespace DatabaseShared {

const QString noResults = QStringLiteral("0 results");

void logInfo(const QString& text)
{
    Log::instance()->info(text);
}

void logError(const QString& text)
{
    Log::instance()->error(text);
}

// Records made on another thread than their would-be parent's cannot join it (Qt refuses);
// the caller, which owns them anyway, deletes them.
QObject* ownerOnThisThread(QObject* wanted)
{
    return wanted && wanted->thread() == QThread::currentThread() ? wanted : nullptr;
}

} // namespace DatabaseShared

namespace {

const QString databaseFile = QStringLiteral("zuv5000.db");

// Owned by the per-thread storage: dropping it at thread end drops the connection.
struct ConnectionName
{
    QString name;
    ~ConnectionName() { Database::removeConnection(name); }
};

QThreadStorage<ConnectionName*>& threadConnection()
{
    static QThreadStorage<ConnectionName*> storage;
    return storage;
}

// Draws names until one is free; the lock keeps two threads from taking the same one.
QString registerNewConnection()
{
    static QMutex registryLock;
    QMutexLocker locker(&registryLock);
    QString name;
    do {
        name = QString::number(QRandomGenerator::global()->generate(), 36);
    } while (QSqlDatabase::contains(name));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(databaseFile);
    return name;
}

// A double-quoted name that matches no column would otherwise be taken as a text literal:
// a misnamed column in config.ini gave answers made of its name. Now it is an error.
void refuseQuotedLiterals(QSqlDatabase db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (connection)
        sqlite3_db_config(connection, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
}

bool openConnection(QSqlDatabase db)
{
    const bool opened = db.open();
    if (opened)
        refuseQuotedLiterals(db);
    return opened;
}

// The keys of the database group that name a table, each with the keys of its columns.
struct NamedTable
{
    const char* tableKey;
    QList<const char*> columnKeys;
};

const QList<NamedTable>& namedTables()
{
    static const QList<NamedTable> tables = {
        {"nome_tabela_produto",
         {"nome_id", "nome_codigo", "nome_descricao", "nome_preco_varejo", "nome_preco_atacado",
          "nome_pesoqtd", "nome_ncm", "nome_origem"}},
        {"nome_tabela_ibptax",
         {"nome_ibptax_codigo", "nome_ibptax_aliqnac", "nome_ibptax_aliqimp"}},
    };
    return tables;
}

QString configuredName(const char* key)
{
    return Config::instance()->database(QLatin1String(key));
}

// The columns of a table or view, in lower case (SQLite compares names so); none when there
// is no such table.
QStringList columnsOf(QSqlDatabase db, const QString& table)
{
    QString quoted = table;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    QSqlQuery query(db);
    QStringList columns;
    if (query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted))) {
        while (query.next())
            columns << query.value(1).toString().toLower();
    }
    return columns;
}

// The names last checked, by key; a statement that reads other names checks them anew.
QMutex checkedLock;
QHash<QString, QString> checkedNames;

} // namespace

// Every configured name that is not a table, or not a column of its table, is logged with
// its key. The statements that use it then fail; none runs with a text in its place.
void Database::checkConfiguredNames()
{
    QHash<QString, QString> names;
    QSqlDatabase db = getConnection();
    for (const NamedTable& named : namedTables()) {
        const QString table = configuredName(named.tableKey);
        names.insert(QLatin1String(named.tableKey), table);
        const QStringList columns = columnsOf(db, table);
        if (columns.isEmpty())
            logError(QStringLiteral("Nome configurado invalido: %1 = %2 nao e tabela do banco de "
                                    "dados")
                         .arg(QLatin1String(named.tableKey), outsideText(table)));
        for (const char* key : named.columnKeys) {
            const QString column = configuredName(key);
            names.insert(QLatin1String(key), column);
            if (!columns.isEmpty() && !columns.contains(column.toLower()))
                logError(QStringLiteral("Nome configurado invalido: %1 = %2 nao e coluna da "
                                        "tabela %3")
                             .arg(QLatin1String(key), outsideText(column), outsideText(table)));
        }
    }
    QMutexLocker locker(&checkedLock);
    checkedNames = names;
}

namespace {

// The file keeps SQLite's rollback journal, as shops and older installations have it: it
// is read where nothing may be written (a full disk, a read-only folder) and copied alone.
// A file an earlier version switched to WAL is set back; nothing is written otherwise.
void keepRollbackJournal(QSqlDatabase db)
{
    QSqlQuery mode(db);
    if (!mode.exec(QStringLiteral("PRAGMA journal_mode")) || !mode.next() ||
        mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return;
    mode.finish();
    QSqlQuery back(db);
    if (!back.exec(QStringLiteral("PRAGMA journal_mode=DELETE")))
        logError(back.lastError().text());
}

} // namespace

Database::Database(QObject* parent) : QObject(parent) {}

Database::~Database() = default;

QSqlDatabase Database::getConnection()
{
    QThreadStorage<ConnectionName*>& storage = threadConnection();
    if (!storage.hasLocalData())
        storage.setLocalData(new ConnectionName{registerNewConnection()});
    QSqlDatabase db = QSqlDatabase::database(storage.localData()->name, false);
    if (!db.isOpen())
        openConnection(db);
    return db;
}

void Database::removeConnection(const QString& name)
{
    QSqlDatabase::removeDatabase(name);
}

bool Database::beginImmediate(QSqlDatabase db, QString* errorText)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("BEGIN IMMEDIATE TRANSACTION;"));
    for (int attempt = 1; attempt <= 4; ++attempt) {
        if (query.exec())
            return true;
        if (attempt < 4) {
            logError(query.lastError().text());
            QThread::msleep(500);
        }
    }
    if (errorText)
        *errorText = query.lastError().text();
    return false;
}

bool Database::commitTransaction(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("COMMIT TRANSACTION;"));
    if (query.exec())
        return true;
    const QString text = query.lastError().text();
    logError(text);
    emit importError(text);
    return false;
}

QString Database::outsideText(const QString& text)
{
    const int longest = 2048;
    if (text.size() <= longest)
        return text;
    return text.left(longest) +
           QStringLiteral("[... cortado, %1 caracteres no total]").arg(text.size());
}

QString Database::sqlName(const QString& key)
{
    QString name = Config::instance()->database(key);
    bool changed = false;
    {
        QMutexLocker locker(&checkedLock);
        const auto checked = checkedNames.constFind(key);
        changed = checked == checkedNames.constEnd() || checked.value() != name;
    }
    if (changed)
        checkConfiguredNames();
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

bool Database::initDb()
{
    return initDb(QStringLiteral("SQLITE"), QString(), QString(), QString(), databaseFile);
}

bool Database::initDb(QString dbtype, QString hostname, QString username, QString password,
                      QString dbname)
{
    QSqlDatabase db = getConnection();
    logInfo(QStringLiteral(">>>>> Carregando banco de dados:"));
    logInfo(QStringLiteral("Versão: 01.01.00"));
    logInfo(QStringLiteral("Tipo: %1").arg(dbtype));
    logInfo(QStringLiteral("Nome: %1").arg(dbname));
    logInfo(QStringLiteral("Hostname: %1").arg(hostname));
    logInfo(QStringLiteral("Username: %1").arg(username));
    db.setDatabaseName(databaseFile);
    db.setDatabaseName(dbname);
    db.setHostName(hostname);
    db.setUserName(username);
    db.setPassword(password);
    if (db.isOpen())
        db.close();
    if (!openConnection(db)) {
        logError(QStringLiteral("Erro na abertura do banco de dados"));
        emit error();
        return false;
    }
    keepRollbackJournal(db);
    const QStringList schema = {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS  'terminal' ('mac' TEXT NOT NULL,'ip' TEXT NULL,'port' "
            "TEXT NULL,'versao' TEXT NULL,'versao_firmware' TEXT NULL,'ultima_consulta' DATETIME "
            "NULL,'ultimo_codigo_consultado' TEXT NULL,'ultima_conexao' DATETIME "
            "NULL,'ultima_desconexao' DATETIME NULL,'is_desconectado' BOOLEAN NULL)"),
        QStringLiteral("create table IF NOT EXISTS produto(    id INTEGER UNIQUE PRIMARY KEY "
                       "AUTOINCREMENT,    codigo TEXT UNIQUE NOT NULL,     descricao TEXT NOT "
                       "NULL,     preco_varejo INTEGER NOT NULL,     preco_atacado INTEGER,     "
                       "pesoqtd INTEGER,     ncm INT,     origem INT );"),
        QStringLiteral("create table IF NOT EXISTS ibptax(    id INTEGER UNIQUE PRIMARY KEY "
                       "AUTOINCREMENT,    codigo INTEGER,     aliqnac REAL,     aliqimp REAL );"),
        // Lets a barcode lookup find codes stored with or without leading zeros without
        // scanning the table.
        QStringLiteral("CREATE INDEX IF NOT EXISTS produto_codigo_inteiro ON "
                       "produto(CAST(codigo AS INTEGER))"),
    };
    for (const QString& statement : schema) {
        QSqlQuery query(db);
        query.prepare(statement);
        query.exec();
    }
    const QStringList tables = db.tables(QSql::Tables);
    for (const char* table : {"produto", "ibptax", "terminal"}) {
        const QString name = QLatin1String(table);
        if (!tables.contains(name)) {
            logError(QStringLiteral("... tabela de %1 ausente").arg(name));
            emit error();
            return false;
        }
        logInfo(QStringLiteral("... tabela de %1 OK").arg(name));
    }
    checkConfiguredNames();
    emit ok();
    return true;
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

void Database::reportPrepareFailure(int number, const QString& errorText)
{
    logError(QStringLiteral("%1 Preparo da query falhou:").arg(number));
    setLastError(errorText);
    logError(errorText);
}

void Database::reportExecFailure(int number, const QString& errorText)
{
    logError(QStringLiteral("Execucao %1 da query falhou:").arg(number));
    setLastError(errorText);
    logError(errorText);
}

void Database::reportTerminalFailure(const QString& operation, const QString& errorText)
{
    setLastError(errorText);
    logError(QStringLiteral("Falha em %1: %2").arg(operation, errorText));
}
