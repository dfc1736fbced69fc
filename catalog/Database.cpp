#include "Database.h"

#include "Config.h"
#include "IbptaxFile.h"
#include "Log.h"
#include "ProductFile.h"
#include "Produto.h"
#include "Terminal.h"
#include "WriteGate.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCodec>
#include <QTextStream>
#include <QThread>
#include <QThreadStorage>
#include <QVariant>
#include <QtConcurrent>

namespace {

const QString databaseFile = QStringLiteral("zuv5000.db");
const QString noResults = QStringLiteral("0 results");
const QString notFoundLine = QStringLiteral("Produto nao encontrado");
const QString emptyMarker = QStringLiteral("[[]]");
const QString duplicateCodeError =
    QStringLiteral("UNIQUE constraint failed: produto.codigo Unable to fetch row");

// Keys of the database group, in the column order every product statement uses.
const char* const productColumnKeys[] = {
    "nome_codigo",  "nome_descricao", "nome_preco_varejo", "nome_preco_atacado",
    "nome_pesoqtd", "nome_ncm",       "nome_origem"};

void logInfo(const QString& text)
{
    Log::instance()->info(text);
}

void logError(const QString& text)
{
    Log::instance()->error(text);
}

QLocale brazil()
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

QStringList productColumns()
{
    QStringList columns;
    for (const char* key : productColumnKeys)
        columns << Database::sqlName(QLatin1String(key));
    return columns;
}

// code, description, retail, wholesale, weight, NCM, origin and id, as every lookup reads them.
QString productSelect()
{
    QStringList columns = productColumns();
    columns << Database::sqlName(QStringLiteral("nome_id"));
    return QStringLiteral("SELECT %1 FROM %2")
        .arg(columns.join(QStringLiteral(", ")), Database::sqlName("nome_tabela_produto"));
}

// The product statements that the editing slots and the import job share.
QString productInsert()
{
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .arg(Database::sqlName("nome_tabela_produto"), productColumns().join(QStringLiteral(", ")));
}

QString productUpdate(const QString& keyColumn)
{
    return QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
        .arg(Database::sqlName("nome_tabela_produto"),
             productColumns().join(QStringLiteral(" = ?, ")), keyColumn);
}

QString codeExists()
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ? LIMIT 1")
        .arg(Database::sqlName("nome_codigo"), Database::sqlName("nome_tabela_produto"));
}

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
    db.open();
    return name;
}

// A description stored as the Latin-1 reading of UTF-8 bytes (mojibake) is repaired; one
// stored correctly, whose Latin-1 bytes are no valid UTF-8, is kept as it is.
QString terminalDescription(const QString& stored)
{
    QString text = stored;
    const int nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    for (const QChar c : text) {
        if (c.unicode() > 0xff)
            return text;
    }
    const QByteArray bytes = text.toLatin1();
    QTextCodec::ConverterState state;
    const QString decoded =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0 ? decoded : text;
}

bool isLookupKey(const QString& key)
{
    if (key.isEmpty() || key.size() > 18)
        return false;
    for (const QChar c : key) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Display texts back to cents: 1.234,56 -> 123456. Other texts go by the import rule.
qint64 centsOfMoneyText(const QString& text)
{
    static const QRegularExpression money(QStringLiteral("\\A-?\\d{1,3}(\\.\\d{3})*,\\d{2}\\z"));
    if (money.match(text).hasMatch()) {
        QString digits = text;
        digits.remove(QLatin1Char('.')).remove(QLatin1Char(','));
        return digits.toLongLong();
    }
    return Database::priceToCents(text).toLongLong();
}

QVariant dateValue(const QDateTime& value)
{
    return value.isValid() ? QVariant(value) : QVariant(QVariant::DateTime);
}

void bindTerminal(QSqlQuery& query, const Terminal* terminal)
{
    query.bindValue(QStringLiteral(":ip"), terminal->ip);
    query.bindValue(QStringLiteral(":port"), terminal->port);
    query.bindValue(QStringLiteral(":versao"), terminal->versao);
    query.bindValue(QStringLiteral(":versao_firmware"), terminal->versao_firmware);
    query.bindValue(QStringLiteral(":mac"), terminal->mac);
    query.bindValue(QStringLiteral(":ultima_consulta"), dateValue(terminal->ultima_consulta));
    query.bindValue(QStringLiteral(":ultimo_codigo_consultado"),
                    terminal->ultimo_codigo_consultado);
    query.bindValue(QStringLiteral(":ultima_conexao"), dateValue(terminal->ultima_conexao));
    query.bindValue(QStringLiteral(":ultima_desconexao"), dateValue(terminal->ultima_desconexao));
    query.bindValue(QStringLiteral(":is_desconectado"), terminal->desconectado);
}

// Records made on another thread than their would-be parent's cannot join it (Qt refuses);
// the caller, which owns them anyway, deletes them.
QObject* ownerOnThisThread(QObject* wanted)
{
    return wanted && wanted->thread() == QThread::currentThread() ? wanted : nullptr;
}

// After a product lookup ran: whether it found a row, either way logged.
bool firstRowFound(QSqlQuery& query)
{
    logInfo(QStringLiteral("Execucao da query OK"));
    if (query.next()) {
        logInfo(QStringLiteral("Busca de produto OK:"));
        return true;
    }
    logInfo(QStringLiteral("Busca nao encontrou nenhum resultado"));
    return false;
}

// The fields the list and both lookups fill alike from a row of productSelect().
Produto* productFromRow(const QSqlQuery& query, QObject* owner)
{
    auto* prod = new Produto(owner);
    prod->codigo = query.value(0).toString();
    prod->id = query.value(7).toInt();
    prod->varejo = Database::formatMoney(query.value(2).toLongLong());
    prod->atacado = Database::formatMoney(query.value(3).toLongLong());
    prod->ncm = query.value(5).toString();
    prod->origem = query.value(6).toString();
    return prod;
}

// Terminal statements report a failed preparation through the run that follows, with the
// preparation's text, which names the cause (the run's own text only says there is no query).
QString preparedOrError(QSqlQuery& query, const QString& statement)
{
    return query.prepare(statement) ? QString() : query.lastError().text();
}

QString failureText(const QSqlQuery& query, const QString& prepareError)
{
    return prepareError.isEmpty() ? query.lastError().text() : prepareError;
}

// At most this many ids go into one bulk-delete statement (SQLite caps bound values).
constexpr int deleteChunk = 500;

} // namespace

Database::Database(QObject* parent) : QObject(parent) {}

Database::~Database() = default;

QSqlDatabase Database::getConnection()
{
    QThreadStorage<ConnectionName*>& storage = threadConnection();
    if (!storage.hasLocalData())
        storage.setLocalData(new ConnectionName{registerNewConnection()});
    return QSqlDatabase::database(storage.localData()->name, true);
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

QString Database::priceToCents(const QString& valor)
{
    static const QRegularExpression leadingZeros(QStringLiteral("^0*(?![\\.,])"));
    static const QRegularExpression digitsOnly(QStringLiteral("\\A(?:\\d+)\\z"));
    static const QRegularExpression withDecimals(QStringLiteral("\\A(?:\\d*[,.]*[\\d]{2})\\z"));
    static const QRegularExpression separators(QStringLiteral("[\\.,]"));
    QString text = valor;
    text.remove(leadingZeros);
    if (digitsOnly.match(text).hasMatch() || withDecimals.match(text).hasMatch()) {
        text.remove(separators);
        // A value the integer column cannot hold would be stored as a float (and shown
        // wrapped round): it does not fit the rules either.
        bool fits = false;
        text.toLongLong(&fits);
        if (fits)
            return text;
    }
    return QStringLiteral("0");
}

QString Database::removeQuotes(const QString& valor)
{
    QString text = valor;
    text.replace(QLatin1Char('\''), QLatin1Char(' '));
    text.replace(QLatin1Char('"'), QLatin1Char(' '));
    return text;
}

QString Database::formatMoney(qint64 cents)
{
    return brazil().toString(static_cast<double>(cents) / 100.0, 'f', 2);
}

QList<Produto*> Database::getProducts()
{
    logInfo(QStringLiteral(">>>>> Consulta de produtos"));
    QSqlQuery query(getConnection());
    query.setForwardOnly(true);
    if (!query.prepare(productSelect()))
        reportPrepareFailure(2, query.lastError().text());
    QList<Produto*> list;
    if (!query.exec()) {
        const QString text = query.lastError().text();
        logError(QStringLiteral("Execucao 2 da query falhou: %1 ").arg(text));
        setLastError(text);
    } else {
        logInfo(QStringLiteral("Consulta de produtos OK"));
        while (query.next()) {
            auto* prod = productFromRow(query, ownerOnThisThread(parent()));
            prod->descricao = query.value(1).toString();
            prod->pesoqtd = formatMoney(query.value(4).toLongLong());
            list.append(prod);
        }
    }
    if (list.isEmpty()) {
        logInfo(QStringLiteral("Busca do produto nao encontrou nenhum resultado"));
        setLastError(noResults);
        return list;
    }
    logInfo(QStringLiteral("Quantidade de produtos: %1").arg(list.size()));
    setLastError(QString());
    emit produtosChanged();
    return list;
}

bool Database::productExists(const QString& codigo)
{
    QSqlQuery query(getConnection());
    if (!query.prepare(codeExists()))
        reportPrepareFailure(10, query.lastError().text());
    query.addBindValue(codigo);
    if (!query.exec()) {
        reportExecFailure(10, query.lastError().text());
        return false;
    }
    const bool found = query.next();
    setLastError(QString());
    return found;
}

QString Database::extractMaskField(const QString& mask, const QString& codigo,
                                   const QString& letter)
{
    logInfo(QString::number(mask.size()));
    QString out;
    if (!letter.isEmpty()) {
        const QChar wanted = letter.at(0);
        // A code shorter than the mask gives nothing for the positions past its end.
        const int end = qMin(mask.size(), codigo.size());
        for (int i = 0; i < end; ++i) {
            if (mask.at(i) == wanted)
                out.append(codigo.at(i));
        }
    }
    logInfo(QStringLiteral("valor do out: ") + out);
    return out;
}

QString Database::replacePlaceholder(const QString& line, const QString& placeholder,
                                     const QString& value)
{
    QString result = line;
    return result.replace(placeholder, value.isEmpty() ? emptyMarker : value);
}

QString Database::sqlName(const QString& key)
{
    QString name = Config::instance()->database(key);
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
    if (!db.open()) {
        logError(QStringLiteral("Erro na abertura do banco de dados"));
        emit error();
        return false;
    }
    // Readers never wait on a writer, nor writers on readers: a price lookup answers while
    // an import runs. The mode stays with the file.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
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
    emit ok();
    return true;
}

namespace {

// Steps 1 and 2 shared by insert and update: two decimals, then the log block.
void prepareProductTexts(const QString& title, Database* db, const QString& codigo,
                         const QString& descricao, QString& varejo, QString& atacado,
                         QString& pesoqtd, int ncm, int origem)
{
    varejo = db->formPriceText(varejo);
    atacado = db->formPriceText(atacado);
    pesoqtd = db->formPriceText(pesoqtd);
    logInfo(title);
    logInfo(QStringLiteral("Codigo: %1").arg(codigo));
    logInfo(QStringLiteral("Descricao: %1").arg(descricao));
    logInfo(QStringLiteral("Preco varejo: %1").arg(varejo));
    logInfo(QStringLiteral("Preco atacado: %1").arg(atacado));
    logInfo(QStringLiteral("Peso: %1").arg(pesoqtd));
    logInfo(QStringLiteral("NCM: %1").arg(ncm));
    logInfo(QStringLiteral("Origem: %1").arg(origem));
}

void bindProduct(QSqlQuery& query, const QString& codigo, const QString& descricao,
                 const QString& varejo, const QString& atacado, const QString& pesoqtd, int ncm,
                 int origem)
{
    query.addBindValue(codigo);
    query.addBindValue(Database::removeQuotes(descricao));
    query.addBindValue(Database::priceToCents(varejo).toLongLong());
    query.addBindValue(Database::priceToCents(atacado).toLongLong());
    query.addBindValue(Database::priceToCents(pesoqtd).toLongLong());
    query.addBindValue(ncm);
    query.addBindValue(origem);
}

QString queryLine(const QSqlQuery& query)
{
    QStringList values;
    const QVariantList bound = query.boundValues().values();
    for (const QVariant& value : bound)
        values << value.toString();
    return QStringLiteral("Query: %1 [%2]")
        .arg(query.lastQuery(), values.join(QStringLiteral(", ")));
}

} // namespace

int Database::insertProduct(int id, QString codigo, QString descricao, QString varejo,
                            QString atacado, QString pesoqtd, int ncm, int origem)
{
    Q_UNUSED(id);
    prepareProductTexts(QStringLiteral(">>>>> Inserindo produto:"), this, codigo, descricao, varejo,
                        atacado, pesoqtd, ncm, origem);
    const QString table = sqlName("nome_tabela_produto");
    const WriteGate gate;
    QSqlQuery query(getConnection());
    const bool prepared = query.prepare(productInsert());
    bindProduct(query, codigo, descricao, varejo, atacado, pesoqtd, ncm, origem);
    logInfo(queryLine(query));
    if (!prepared) {
        reportPrepareFailure(3, query.lastError().text());
        return -1;
    }
    if (!query.exec()) {
        const QString text = query.lastError().text();
        setLastError(text);
        if (text == duplicateCodeError) {
            emit importError(QStringLiteral("Código já cadastrado"));
        } else {
            logError(QStringLiteral("Execucao 3 da query falhou:"));
            logError(text);
        }
        return -1;
    }
    logInfo(QStringLiteral("Insercao de produto OK"));
    setLastError(QString());
    QSqlQuery maxId(getConnection());
    maxId.prepare(QStringLiteral("SELECT MAX(%1) FROM %2").arg(sqlName("nome_id"), table));
    if (!maxId.exec()) {
        logError(QStringLiteral("Consulta de id do produto falhou:"));
        setLastError(maxId.lastError().text());
        logError(maxId.lastError().text());
        return -1;
    }
    maxId.next();
    emit produtosChanged();
    return maxId.value(0).toInt();
}

bool Database::updateProduct(int id, QString codigo, QString descricao, QString varejo,
                             QString atacado, QString pesoqtd, int ncm, int origem)
{
    prepareProductTexts(QStringLiteral(">>>>> Atualizando produto:"), this, codigo, descricao,
                        varejo, atacado, pesoqtd, ncm, origem);
    const WriteGate gate;
    QSqlQuery query(getConnection());
    const bool prepared = query.prepare(productUpdate(sqlName("nome_id")));
    bindProduct(query, codigo, descricao, varejo, atacado, pesoqtd, ncm, origem);
    query.addBindValue(id);
    logInfo(queryLine(query));
    if (!prepared) {
        const QString text = query.lastError().text();
        logError(QStringLiteral("4 Preparo da query falhou:"));
        setLastError(text);
        logError(QStringLiteral("SQLITE: ") + text);
        return false;
    }
    if (!query.exec()) {
        reportExecFailure(4, query.lastError().text());
        return false;
    }
    logInfo(QStringLiteral("Atualizacao de produto OK"));
    setLastError(QString());
    emit produtosChanged();
    return true;
}

bool Database::deleteProduct(int id)
{
    logInfo(QStringLiteral(">>>>> Delecao de produto"));
    logInfo(QStringLiteral("id: %1").arg(id));
    const WriteGate gate;
    QSqlQuery query(getConnection());
    const bool prepared =
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                          .arg(sqlName("nome_tabela_produto"), sqlName("nome_id")));
    query.addBindValue(id);
    logInfo(queryLine(query));
    if (!prepared) {
        reportPrepareFailure(5, query.lastError().text());
        return false;
    }
    if (!query.exec()) {
        reportExecFailure(5, query.lastError().text());
        return false;
    }
    logInfo(QStringLiteral("Delecao de produto OK"));
    setLastError(QString());
    emit produtosChanged();
    return true;
}

bool Database::deleteProducts(QList<int> idList)
{
    logInfo(QStringLiteral(">>>>> Delecao de produtos"));
    logInfo(QStringLiteral("Quantidade de itens a apagar: %1").arg(idList.size()));
    const WriteGate gate;
    QSqlDatabase db = getConnection();
    const QString table = sqlName("nome_tabela_produto");
    const QString idColumn = sqlName("nome_id");
    // A long selection goes in chunks, all in one transaction: it is deleted whole or not at all.
    const bool chunked = idList.size() > deleteChunk;
    if (chunked)
        db.transaction();
    int start = 0;
    do {
        const QList<int> chunk = idList.mid(start, deleteChunk);
        QStringList marks;
        for (int i = 0; i < chunk.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3)")
                               .arg(table, idColumn, marks.join(QLatin1Char(','))))) {
            reportPrepareFailure(6, query.lastError().text());
            if (chunked)
                db.rollback();
            return false;
        }
        for (int id : chunk)
            query.addBindValue(id);
        if (!query.exec()) {
            reportExecFailure(6, query.lastError().text());
            if (chunked)
                db.rollback();
            return false;
        }
        start += deleteChunk;
    } while (start < idList.size());
    if (chunked && !db.commit()) {
        reportExecFailure(6, db.lastError().text());
        db.rollback();
        return false;
    }
    logInfo(QStringLiteral("Delecao de produtos OK"));
    setLastError(QString());
    emit produtosChanged();
    return true;
}

QList<Terminal*> Database::getTerminais()
{
    QSqlQuery query(getConnection());
    const QString prepareError = preparedOrError(
        query,
        QStringLiteral(
            "SELECT mac, ip, port, versao, versao_firmware, ultima_consulta, "
            "ultimo_codigo_consultado, ultima_conexao, ultima_desconexao, is_desconectado FROM "
            "terminal"));
    QList<Terminal*> list;
    if (!query.exec()) {
        reportTerminalFailure(QStringLiteral("getTerminais"), failureText(query, prepareError));
        return list;
    }
    while (query.next()) {
        auto* terminal = new Terminal(ownerOnThisThread(this));
        terminal->mac = query.value(0).toString();
        terminal->ip = query.value(1).toString();
        terminal->port = query.value(2).toString();
        terminal->versao = query.value(3).toString();
        terminal->versao_firmware = query.value(4).toString();
        terminal->ultima_consulta = query.value(5).toDateTime();
        terminal->ultimo_codigo_consultado = query.value(6).toString();
        terminal->ultima_conexao = query.value(7).toDateTime();
        terminal->ultima_desconexao = query.value(8).toDateTime();
        terminal->desconectado = query.value(9).toBool();
        list.append(terminal);
    }
    return list;
}

bool Database::updateTerminal(const Terminal* terminal)
{
    if (!terminal)
        return false;
    QString statement = QStringLiteral(
        "UPDATE terminal SET ip = :ip, port = :port, versao = :versao, versao_firmware = "
        ":versao_firmware, ultima_consulta = :ultima_consulta, ultimo_codigo_consultado = "
        ":ultimo_codigo_consultado, ultima_conexao = :ultima_conexao, ultima_desconexao = "
        ":ultima_desconexao, is_desconectado = :is_desconectado WHERE mac = :mac");
    if (terminal->macUnread())
        statement += QStringLiteral(" AND ip = :ip");
    const WriteGate gate;
    QSqlQuery query(getConnection());
    const QString prepareError = preparedOrError(query, statement);
    bindTerminal(query, terminal);
    if (!query.exec()) {
        reportTerminalFailure(QStringLiteral("updateTerminal"), failureText(query, prepareError));
        return false;
    }
    return true;
}

bool Database::insertTerminal(const Terminal* terminal)
{
    if (!terminal)
        return false;
    const WriteGate gate;
    QSqlQuery query(getConnection());
    const QString prepareError = preparedOrError(
        query,
        QStringLiteral(
            "INSERT INTO terminal (mac, ip, port, versao, versao_firmware, ultima_consulta, "
            "ultimo_codigo_consultado, ultima_conexao, ultima_desconexao, is_desconectado) values "
            "(:mac, :ip, :port, :versao, :versao_firmware, :ultima_consulta, "
            ":ultimo_codigo_consultado, :ultima_conexao, :ultima_desconexao, :is_desconectado)"));
    bindTerminal(query, terminal);
    if (!query.exec()) {
        reportTerminalFailure(QStringLiteral("insertTerminal"), failureText(query, prepareError));
        return false;
    }
    return true;
}

bool Database::deleteTerminal(const Terminal* terminal)
{
    if (!terminal || terminal->mac.isEmpty())
        return false;
    const bool byIp = terminal->macUnread();
    const WriteGate gate;
    QSqlQuery query(getConnection());
    const QString prepareError = preparedOrError(
        query, byIp ? QStringLiteral("DELETE FROM terminal WHERE mac = :mac AND ip = :ip")
                    : QStringLiteral("DELETE FROM terminal WHERE mac = :mac"));
    query.bindValue(QStringLiteral(":mac"), terminal->mac);
    if (byIp)
        query.bindValue(QStringLiteral(":ip"), terminal->ip);
    if (!query.exec()) {
        reportTerminalFailure(QStringLiteral("deleteTerminal"), failureText(query, prepareError));
        return false;
    }
    return true;
}

bool Database::deleteTerminalByIp(QString ip)
{
    if (ip.isEmpty())
        return false;
    const WriteGate gate;
    QSqlQuery query(getConnection());
    const QString prepareError =
        preparedOrError(query, QStringLiteral("DELETE FROM terminal WHERE ip = :ip"));
    query.bindValue(QStringLiteral(":ip"), ip);
    if (!query.exec()) {
        reportTerminalFailure(QStringLiteral("deleteTerminalByIp"),
                              failureText(query, prepareError));
        return false;
    }
    return true;
}

QStringList Database::getDisplayText(Produto* prod)
{
    if (!prod)
        return {notFoundLine};
    const QLocale locale = brazil();
    QString rateText;
    QString taxAtacado;
    QString taxVarejo;
    const QStringList rates = getIbptax(prod->ncm);
    if (!rates.isEmpty()) {
        const QString rate = prod->origem == QLatin1String("0") ? rates.value(0) : rates.value(1);
        rateText = locale.toString(rate.toDouble(), 'f', 2);
        const double f = locale.toDouble(rateText) / 100.0;
        taxAtacado = locale.toString(locale.toDouble(prod->atacado) * f, 'f', 2);
        taxVarejo = locale.toString(f * locale.toDouble(prod->varejo), 'f', 2);
    }
    Config* config = Config::instance();
    const bool keepEmpty =
        config->custom_display(QStringLiteral("custom_exibir_sem_valor")) != QLatin1String("false");
    const bool scale =
        prod->isBalanca &&
        config->balanca(QStringLiteral("custom_exibir_balanca")) != QLatin1String("false");
    QStringList templates;
    QStringList emptyTemplates;
    for (int i = 1; i <= 4; ++i) {
        const QString line = scale
                                 ? config->balanca(QStringLiteral("custom_balanca%1").arg(i))
                                 : config->custom_display(QStringLiteral("custom_linha%1").arg(i));
        if (keepEmpty && line.isEmpty())
            emptyTemplates << line;
        else
            templates << line;
    }
    templates << emptyTemplates;
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("[nome]"), prod->descricao.simplified()},
        {QStringLiteral("[preco_atacado]"), prod->atacado},
        {QStringLiteral("[preco_varejo]"), prod->varejo},
        {QStringLiteral("[preco_balanca]"), prod->precoBalanca},
        {QStringLiteral("[ibptax_atacado]"), taxAtacado},
        {QStringLiteral("[ibptax_varejo]"), taxVarejo},
        {QStringLiteral("[ibptax]"), rateText},
    };
    QStringList lines;
    for (QString line : templates) {
        for (const auto& value : values)
            line = replacePlaceholder(line, value.first, value.second);
        if (line.contains(emptyMarker) && keepEmpty)
            line.clear();
        else
            line.remove(emptyMarker);
        lines << line;
    }
    return lines;
}

void Database::setPrecoBalanca(Produto* prod, QString codigo, int pesoqtd)
{
    if (!prod)
        return;
    applyScalePrice(prod, codigo, pesoqtd, centsOfMoneyText(prod->varejo),
                    centsOfMoneyText(prod->atacado));
}

void Database::applyScalePrice(Produto* prod, const QString& codigo, int pesoqtd,
                               qint64 varejoCents, qint64 atacadoCents)
{
    logInfo(QStringLiteral("É balança!"));
    const QString mask = Config::instance()->balanca(QStringLiteral("formato_balanca"));
    if (mask.contains(QLatin1Char('K'))) {
        logInfo(QStringLiteral("entrou PESO"));
        const QString weightText = extractMaskField(mask, codigo, QStringLiteral("K"));
        logInfo(QStringLiteral("pesoBalanca: ") + weightText);
        logInfo(QStringLiteral("pesoqtd: ") + QString::number(pesoqtd));
        logInfo(QStringLiteral("Mascara: ") + mask);
        const qint64 weight = weightText.toLongLong();
        qint64 unitCents = varejoCents;
        if (pesoqtd != 0 && pesoqtd < weight) {
            logInfo(QStringLiteral("atacado: ") + prod->atacado);
            unitCents = atacadoCents;
        } else {
            logInfo(QStringLiteral("varejo: ") + prod->varejo);
        }
        logInfo(QStringLiteral("Peso do BD: %1").arg(unitCents));
        prod->precoBalanca = formatMoney(weight * unitCents / 1000);
        logInfo(QStringLiteral("preco_balanca->valor: %1").arg(prod->precoBalanca));
    }
    if (mask.contains(QLatin1Char('P'))) {
        logInfo(QStringLiteral("entrou PREÇO"));
        prod->precoBalanca =
            formatMoney(extractMaskField(mask, codigo, QStringLiteral("P")).toLongLong());
    }
}

bool Database::hasProduct(QString codigo)
{
    QSqlQuery query(getConnection());
    if (!query.prepare(codeExists()))
        reportPrepareFailure(1, query.lastError().text());
    query.addBindValue(codigo);
    if (!query.exec())
        reportExecFailure(1, query.lastError().text());
    const bool found = query.next();
    setLastError(QString());
    return found;
}

QString Database::corrigirCasasDecimais(QString valor, int casas)
{
    QStringList parts = valor.split(QLatin1Char(','));
    if (parts.size() == 1) {
        parts = valor.split(QLatin1Char('.'));
        if (parts.size() == 1)
            parts = (valor + QLatin1Char(',')).split(QLatin1Char(','));
    }
    if (parts.size() != 2)
        return valor;
    QString fraction = parts.at(1);
    if (fraction.size() > casas)
        fraction.truncate(casas);
    while (fraction.size() < casas)
        fraction.append(QLatin1Char('0'));
    return parts.at(0) + fraction;
}

QString Database::formPriceText(const QString& typed)
{
    // The form shows stored prices as 1.899,00: its thousands dots go first. One dot alone
    // without a comma stays a decimal point (15.999 is 15,99).
    static const QRegularExpression grouped(QStringLiteral(
        "\\A[0-9]{1,3}(?:\\.[0-9]{3})+,[0-9]*\\z|\\A[0-9]{1,3}(?:\\.[0-9]{3}){2,}\\z"));
    QString text = typed;
    if (grouped.match(text).hasMatch())
        text.remove(QLatin1Char('.'));
    return corrigirCasasDecimais(text, 2);
}

Produto* Database::getProduct(QString codigo)
{
    return findProduct(codigo, nullptr);
}

Produto* Database::findProduct(const QString& codigo, bool* failed)
{
    if (failed)
        *failed = false;
    logInfo(QStringLiteral(">>>>> Consulta de produto:"));
    logInfo(QStringLiteral("Codigo: %1").arg(codigo));
    logInfo(QStringLiteral("Verificador de codigo de balança"));
    const QString flag = Config::instance()->balanca(QStringLiteral("bandeira"));
    const bool scale = flag.size() == 1 && !codigo.isEmpty() && codigo.at(0) == flag.at(0);
    QString key = codigo;
    if (scale) {
        logInfo(QStringLiteral("FORMATO BALANÇA"));
        key = extractMaskField(Config::instance()->balanca(QStringLiteral("formato_balanca")),
                               codigo, QStringLiteral("C"));
    } else {
        logInfo(QStringLiteral("Codigo comum"));
    }
    if (!isLookupKey(key)) {
        logInfo(QStringLiteral("Busca nao encontrou nenhum resultado"));
        setLastError(noResults);
        return nullptr;
    }
    const qint64 keyValue = key.toLongLong();
    QSqlQuery query(getConnection());
    query.setForwardOnly(true);
    // The text comparison takes the key without leading zeros; both terms have an index.
    if (!query.prepare(
            productSelect() +
            QStringLiteral(" WHERE %1 = ? OR CAST(%1 AS INTEGER) = ? ORDER BY %2 LIMIT 1")
                .arg(sqlName("nome_codigo"), sqlName("nome_id")))) {
        reportPrepareFailure(7, query.lastError().text());
        if (failed)
            *failed = true;
        return nullptr;
    }
    query.addBindValue(keyValue);
    query.addBindValue(keyValue);
    if (!query.exec()) {
        reportExecFailure(7, query.lastError().text());
        if (failed)
            *failed = true;
        return nullptr;
    }
    if (!firstRowFound(query)) {
        setLastError(noResults);
        return nullptr;
    }
    auto* prod = productFromRow(query, ownerOnThisThread(parent()));
    prod->descricao = terminalDescription(query.value(1).toString());
    prod->isBalanca = scale;
    if (scale) {
        applyScalePrice(prod, codigo, query.value(4).toInt(), query.value(2).toLongLong(),
                        query.value(3).toLongLong());
    } else {
        prod->pesoqtd = QStringLiteral("0");
        prod->precoCodBarra = QStringLiteral("0");
    }
    logInfo(QStringLiteral("Codigo: %1").arg(query.value(0).toString()));
    logInfo(QStringLiteral("Descricao: %1").arg(query.value(1).toString()));
    logInfo(QStringLiteral("Preco varejo: %1").arg(query.value(2).toString()));
    logInfo(QStringLiteral("Preco atacado: %1").arg(query.value(3).toString()));
    logInfo(QStringLiteral("Peso: %1").arg(query.value(4).toString()));
    logInfo(QStringLiteral("NCM: %1").arg(query.value(5).toString()));
    logInfo(QStringLiteral("Origem: %1").arg(query.value(6).toString()));
    setLastError(QString());
    return prod;
}

Produto* Database::getProductById(int id)
{
    logInfo(QStringLiteral(">>>>> Consulta de produto por id:"));
    logInfo(QStringLiteral("Id: %1").arg(id));
    QSqlQuery query(getConnection());
    query.setForwardOnly(true);
    if (!query.prepare(productSelect() + QStringLiteral(" WHERE %1 = ?").arg(sqlName("nome_id")))) {
        reportPrepareFailure(8, query.lastError().text());
        return nullptr;
    }
    query.addBindValue(id);
    if (!query.exec()) {
        reportExecFailure(8, query.lastError().text());
        return nullptr;
    }
    if (!firstRowFound(query)) {
        setLastError(noResults);
        return nullptr;
    }
    auto* prod = productFromRow(query, ownerOnThisThread(this));
    prod->descricao = query.value(1).toString();
    prod->pesoqtd = formatMoney(query.value(4).toLongLong());
    prod->isBalanca = false;
    prod->precoCodBarra = QStringLiteral("0");
    setLastError(QString());
    return prod;
}

QStringList Database::getIbptax(QString ncm)
{
    logInfo(QStringLiteral(">>>>> Consulta de IBPTax"));
    logInfo(QStringLiteral("NCM: %1").arg(ncm));
    QSqlQuery query(getConnection());
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                           .arg(sqlName("nome_ibptax_aliqnac"), sqlName("nome_ibptax_aliqimp"),
                                sqlName("nome_tabela_ibptax"), sqlName("nome_ibptax_codigo")))) {
        reportPrepareFailure(9, query.lastError().text());
        return {};
    }
    query.addBindValue(ncm);
    if (!query.exec()) {
        reportExecFailure(9, query.lastError().text());
        return {};
    }
    if (!query.next()) {
        logInfo(QStringLiteral("Busca do ibptax nao encontrou nenhum resultado"));
        setLastError(noResults);
        return {};
    }
    logInfo(QStringLiteral("Busca de ibptax ok"));
    return {query.value(0).toString(), query.value(1).toString()};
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

// Import and export jobs: product and IBPTax files in, product files out.

namespace {

const int kBatchLines = 2500;
const int kMaxListedErrorLines = 20;

int percentOf(int done, int total)
{
    return total > 0 ? int(qint64(done) * 100 / total) : 0;
}

void logErrorLines(const QList<int>& lines)
{
    const int listed = qMin(lines.size(), kMaxListedErrorLines);
    for (int i = 0; i < listed; ++i) {
        logError(QStringLiteral("Erro linha %1").arg(lines.at(i)));
    }
    if (lines.size() > listed) {
        logError(QStringLiteral("Existem mais %1 linhas com erro").arg(lines.size() - listed));
    }
}

void runQuietly(QSqlDatabase db, const QString& statement)
{
    QSqlQuery query(db);
    query.exec(statement);
}

// The job's turn at the write gate, given back on every way out of the job.
class BatchTurn
{
public:
    BatchTurn() = default;
    BatchTurn(const BatchTurn&) = delete;
    BatchTurn& operator=(const BatchTurn&) = delete;
    ~BatchTurn() { end(); }

    void begin()
    {
        WriteGate::beginBatch();
        held = true;
    }
    void end()
    {
        if (held)
            WriteGate::endBatch();
        held = false;
    }

private:
    bool held = false;
};

// One statement of a job, prepared on first use and then only bound and run again:
// preparing per record costs several times the whole insert.
struct JobStatement
{
    JobStatement(QSqlDatabase db, QString text) : query(db), text(std::move(text))
    {
        query.setForwardOnly(true);
    }

    bool prepare()
    {
        if (!prepared) {
            prepared = query.prepare(text);
        }
        return prepared;
    }

    QSqlQuery query;
    QString text;
    bool prepared = false;
};

// priceToCents of the texts of one job, remembered: price, weight, NCM and origin texts
// repeat all over a product file, and the rule costs far more than a lookup.
class CentsCache
{
public:
    QString operator()(const QString& text)
    {
        auto found = cache.constFind(text);
        if (found != cache.constEnd()) {
            return found.value();
        }
        if (cache.size() >= kMaxEntries) {
            cache.clear();
        }
        return cache.insert(text, Database::priceToCents(text)).value();
    }

private:
    static const int kMaxEntries = 50000;
    QHash<QString, QString> cache;
};

// A digit text of priceToCents as the integer the column stores. Saves SQLite the text
// conversion on every value.
QVariant digitsValue(const QString& digits)
{
    return QVariant(digits.toLongLong());
}

// The seven column values of one record, as the import stores them.
QStringList productValues(const QStringList& record, CentsCache& cents)
{
    const bool withWeight = record.size() >= 7;
    const QString pesoqtd = withWeight ? cents(record.at(4)) : QStringLiteral("0");
    const int ncm = withWeight ? 5 : 4;
    return {record.at(0),
            Database::removeQuotes(record.at(1)),
            cents(record.at(2)),
            cents(record.at(3)),
            pesoqtd,
            cents(record.at(ncm)),
            cents(record.at(ncm + 1))};
}

} // namespace

void Database::importProducts(QString path)
{
    importFuture = QtConcurrent::run(this, &Database::importProductsJob, path);
    emit importStarted();
}

void Database::importIbptax(QString path)
{
    importFuture = QtConcurrent::run(this, &Database::importIbptaxJob, path);
    emit importStarted();
}

void Database::importProductsJob(QString path)
{
    ProductFile file(path, true, ProductFile::Desconhecido);
    logInfo(QStringLiteral("path: ") + path);
    if (!file.ok()) {
        emit importError(QStringLiteral("Erro na importação do arquivo.") +
                         QString::number(file.errorCount()) +
                         QStringLiteral(" linha(s) com erro,<br></br>verifique a quantidade de "
                                        "colunas."));
        logError(QStringLiteral("Erro na abertura do arquivo para importacao"));
        logError(QStringLiteral("Erro: %1").arg(file.errorText()));
        logErrorLines(file.errorLines());
        return;
    }

    QSqlDatabase db = getConnection();
    logInfo(QStringLiteral("Importando dados do arquivo %1").arg(path));
    logInfo(QStringLiteral("Formato: %1").arg(file.formatName()));
    logInfo(QStringLiteral("Database - Name: %1").arg(db.databaseName()));
    logInfo(QStringLiteral("Inserindo %1 items...").arg(file.lineCount()));
    if (file.format() == ProductFile::Desconhecido) {
        logError(QStringLiteral("Formato inválido"));
        emit importError(QStringLiteral("Formato inválido"));
        return;
    }

    JobStatement exists(db, codeExists());
    JobStatement update(db, productUpdate(sqlName("nome_codigo")));
    JobStatement insert(db, productInsert());

    const bool fixedWidth =
        file.format() == ProductFile::Legado || file.format() == ProductFile::PluBase;
    const int lineCount = file.lineCount();
    CentsCache cents;
    int linesRead = 0;
    int stored = 0;
    // A batch that cannot be committed (a full disk) ends the job: going on would leave
    // holes behind a success. Batches committed earlier stay.
    BatchTurn batch;
    const auto abandon = [&] {
        runQuietly(db, QStringLiteral("ROLLBACK;"));
        batch.end();
        file.close();
    };
    while (!file.atEnd()) {
        if (linesRead % kBatchLines == 0) {
            if (linesRead > 0 && !commitTransaction(db)) {
                abandon();
                return;
            }
            // Writers that waited for this batch go first.
            batch.end();
            batch.begin();
            QString beginError;
            if (!beginImmediate(db, &beginError)) {
                logError(beginError);
                emit importError(beginError);
                abandon();
                return;
            }
        }
        ++linesRead;
        const QStringList record = fixedWidth ? file.readFixedRecord() : file.readCsvRecord();
        if (record.size() < 6) {
            continue;
        }
        const QStringList values = productValues(record, cents);

        // Same check as productExists, on this job's connection, so a code that an earlier
        // line of this file inserted counts as existing.
        if (!exists.prepare()) {
            reportPrepareFailure(10, exists.query.lastError().text());
        }
        exists.query.addBindValue(values.at(0));
        bool found = false;
        if (exists.query.exec()) {
            found = exists.query.next();
        } else {
            reportExecFailure(10, exists.query.lastError().text());
        }
        exists.query.finish();

        JobStatement& statement = found ? update : insert;
        if (!statement.prepare()) {
            const QString text = statement.query.lastError().text();
            logError(statement.text);
            logError(text);
            emit importError(QStringLiteral("Erro na importação, preparacao: %1").arg(text));
            runQuietly(db, QStringLiteral("ROLLBACK;"));
            file.close();
            return;
        }
        statement.query.addBindValue(values.at(0));
        statement.query.addBindValue(values.at(1));
        for (int column = 2; column < values.size(); ++column) {
            statement.query.addBindValue(digitsValue(values.at(column)));
        }
        if (found) {
            statement.query.addBindValue(values.at(0));
        }
        if (!statement.query.exec()) {
            const QString text = statement.query.lastError().text();
            logError(statement.text);
            logError(text);
            if (text == duplicateCodeError) {
                logInfo(QStringLiteral("Código duplicado"));
                emit importError(
                    QStringLiteral("Erro execução na linha %1, apague ou corrija").arg(stored));
            } else {
                emit importError(QStringLiteral("Erro na importação, execucao: %1").arg(text));
            }
            statement.query.finish();
            runQuietly(db, QStringLiteral("ROLLBACK;"));
            file.close();
            return;
        }
        ++stored;
        emit updateProgress(percentOf(stored, lineCount));
    }
    if (!commitTransaction(db)) {
        abandon();
        return;
    }
    batch.end();
    logInfo(QStringLiteral("Insercao de dados concluida"));
    file.close();
    emit importFinished();
}

void Database::importIbptaxJob(QString path)
{
    logInfo(QStringLiteral("Importando dados do arquivo %1").arg(path));
    IbptaxFile file(path);
    if (!file.ok()) {
        const QString message = QStringLiteral("Erro na abertura do arquivo para importacao");
        emit importError(message);
        logError(message);
        logError(QStringLiteral("Erro: %1").arg(file.errorText()));
        logErrorLines(file.errorLines());
        return;
    }

    QSqlDatabase db = getConnection();
    // The whole file is one batch; it is short.
    BatchTurn batch;
    batch.begin();
    // The old rates go in the same transaction as the new ones, so a file that fails
    // halfway leaves the table as it was.
    QSqlQuery begin(db);
    if (!begin.exec(QStringLiteral("BEGIN TRANSACTION;"))) {
        const QString text = begin.lastError().text();
        logError(text);
        emit importError(text);
        return;
    }

    const QString table = sqlName("nome_tabela_ibptax");
    logInfo(QStringLiteral("Apagando registros da tabela IBPTax..."));
    QSqlQuery clear(db);
    if (!clear.prepare(QStringLiteral("DELETE FROM %1").arg(table)) || !clear.exec()) {
        const QString text = clear.lastError().text();
        logError(QStringLiteral("Erro na delecao dos registros da tabela de ibptax"));
        logError(text);
        emit importError(text);
        runQuietly(db, QStringLiteral("ROLLBACK;"));
        return;
    }
    logInfo(QStringLiteral("Registros apagados."));
    logInfo(QStringLiteral("Inserindo %1 items na tabela de ibptax...").arg(file.lineCount()));

    JobStatement insert(db,
                        QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                            .arg(table, sqlName("nome_ibptax_codigo"),
                                 sqlName("nome_ibptax_aliqnac"), sqlName("nome_ibptax_aliqimp")));
    const int lineCount = file.lineCount();
    int linesRead = 0;
    while (!file.atEnd()) {
        const QStringList record = file.readRecord();
        if (linesRead > 0) {
            const bool ok = insert.prepare() && [&] {
                for (const QString& value : record) {
                    insert.query.addBindValue(value);
                }
                return insert.query.exec();
            }();
            if (!ok) {
                const QString text = insert.query.lastError().text();
                logError(insert.text);
                logError(text);
                emit importError(text);
                insert.query.finish();
                runQuietly(db, QStringLiteral("ROLLBACK;"));
                file.close();
                return;
            }
        }
        ++linesRead;
        emit updateProgress(percentOf(linesRead, lineCount));
    }
    QSqlQuery commit(db);
    if (!commit.exec(QStringLiteral("COMMIT TRANSACTION;"))) {
        const QString text = commit.lastError().text();
        logError(text);
        emit importError(text);
        // Releases the write lock; the old rates stay, and the job did not succeed.
        runQuietly(db, QStringLiteral("ROLLBACK;"));
        file.close();
        return;
    }
    logInfo(QStringLiteral("Insercao de dados concluida"));
    file.close();
    emit importFinished();
}

namespace {

void logWriteFailure(const QFileDevice& out)
{
    logError(QStringLiteral("Erro na gravacao do arquivo de exportacao"));
    logError(QStringLiteral("Erro: %1").arg(ProductFile::fileErrorText(out.error())));
    logError(out.errorString());
}

} // namespace

// The lines go to a new file beside the target, which takes the target's place only when
// every line and the final flush were written: a full disk or a target that cannot be
// replaced leaves the old file as it was.
void Database::exportProducts(QString path, int formato)
{
    logInfo(QStringLiteral("Iniciando exportacao de produtos"));
    logInfo(QStringLiteral("Arquivo: %1").arg(path));
    logInfo(formato == 0 ? QStringLiteral("Formato: CSV") : QStringLiteral("Formato: Legado"));

    QSaveFile out(ProductFile::localPath(path));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        logError(QStringLiteral("Erro na abertura do arquivo de exportacao"));
        logError(QStringLiteral("Erro: %1").arg(ProductFile::fileErrorText(out.error())));
        return;
    }

    logInfo(QStringLiteral("Consultando dados para exportacao..."));
    const QStringList columns = productColumns();
    const QString statement =
        QStringLiteral("SELECT %1, %2, %3, %4, %5, %6 ,%7 FROM %8;")
            .arg(columns.at(0), columns.at(1), columns.at(2), columns.at(3), columns.at(4),
                 columns.at(5), columns.at(6), sqlName("nome_tabela_produto"));
    logInfo(statement);
    QSqlQuery query(getConnection());
    query.setForwardOnly(true);
    if (!query.prepare(statement)) {
        logError(QStringLiteral("Erro na query"));
        logError(query.lastError().text());
        return;
    }
    if (!query.exec()) {
        logError(QStringLiteral("Falha na consulta"));
        logError(query.lastError().text());
        return;
    }
    logInfo(QStringLiteral("Consulta bem sucedida"));
    logInfo(QStringLiteral("Gravando arquivo..."));
    QTextStream stream(&out);
    int written = 0;
    while (query.next()) {
        const auto text = [&query](int column) { return query.value(column).toString(); };
        const QString line = ProductFile::recordLine(formato, text(0), text(1).simplified(),
                                                     text(2), text(3), text(4), text(5), text(6));
        if (line.isNull()) {
            logError(ProductFile::noFormatText());
            return;
        }
        stream << line << "\n";
        if (stream.status() != QTextStream::Ok || out.error() != QFileDevice::NoError) {
            logWriteFailure(out);
            return;
        }
        ++written;
    }
    stream.flush();
    if (stream.status() != QTextStream::Ok || !out.commit()) {
        logWriteFailure(out);
        return;
    }
    logInfo(written > 0 ? QStringLiteral("Gravacao do arquivo finalizada.")
                        : QStringLiteral("Consulta nao encontrou nenhum resultado"));
}
