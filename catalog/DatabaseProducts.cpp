// Database: product persistence and the price texts it stores and shows.
#include "Database.h"

#include "DatabaseShared.h"
#include "Produto.h"
#include "WriteGate.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <limits>

using DatabaseShared::brazil;
using DatabaseShared::duplicateCodeError;
using DatabaseShared::logError;
using DatabaseShared::logInfo;
using DatabaseShared::noResults;
using DatabaseShared::ownerOnThisThread;
using DatabaseShared::productFromRow;
using DatabaseShared::productInsert;
using DatabaseShared::productSelect;
using DatabaseShared::productUpdate;

namespace {

// Keys of the database group, in the column order every product statement uses.
const char* const productColumnKeys[] = {
    "nome_codigo",  "nome_descricao", "nome_preco_varejo", "nome_preco_atacado",
    "nome_pesoqtd", "nome_ncm",       "nome_origem"};

// At most this many ids go into one bulk-delete statement (SQLite caps bound values).
constexpr int deleteChunk = 500;

// Products the list reads at a time.
constexpr int listChunk = 2000;

} // namespace

namespace DatabaseShared {

// insertProduct compares the whole error text with this string, so it has to match SQLite's
// message joined to the driver's own words exactly. If either part reads differently, a repeated
// code is logged as an ordinary failure and the "Código já cadastrado" signal is not emitted.
const QString duplicateCodeError =
    QStringLiteral("UNIQUE constraint failed: produto.codigo Unable to fetch row");

// The locale is fixed rather than taken from the system, so a price reads 1.899,00 on every
// machine.
QLocale brazil()
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

// The order comes from productColumnKeys, and bindProduct and the value indexes in productFromRow
// rely on it. A key added or moved there must be matched in both, and in the question marks of
// productInsert.
QStringList productColumns()
{
    QStringList columns;
    for (const char* key : productColumnKeys)
        columns << Database::sqlName(QLatin1String(key));
    return columns;
}

// code, description, retail, wholesale, weight, NCM, origin and id, as every lookup reads them.
QString productSelect(int descriptionChars)
{
    // The id is appended after the seven product columns, which is why readers find it at index 7.
    // With descriptionChars at 40, column 1 becomes substr(column, 1, 40). It keeps its position,
    // so the indexes hold for short and full descriptions alike.
    QStringList columns = productColumns();
    columns << Database::sqlName(QStringLiteral("nome_id"));
    if (descriptionChars > 0)
        columns[1] = QStringLiteral("substr(%1, 1, %2)").arg(columns.at(1)).arg(descriptionChars);
    return QStringLiteral("SELECT %1 FROM %2")
        .arg(columns.join(QStringLiteral(", ")), Database::sqlName("nome_tabela_produto"));
}

// The product statements that the editing slots and the import job share.
QString productInsert()
{
    // The seven marks stand for the seven product columns. The id is not among them, so the table
    // itself has to supply it.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .arg(Database::sqlName("nome_tabela_produto"), productColumns().join(QStringLiteral(", ")));
}

// Joining with " = ?, " puts a mark after each column but the last, and the template adds that
// one: a and b give "a = ?, b = ?". The key's mark comes after the seven columns, so its value
// must be bound last.
QString productUpdate(const QString& keyColumn)
{
    return QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
        .arg(Database::sqlName("nome_tabela_produto"),
             productColumns().join(QStringLiteral(" = ?, ")), keyColumn);
}

// The caller binds the code to the single mark. One row is enough to answer the question, so the
// search stops at the first match.
QString codeExists()
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ? LIMIT 1")
        .arg(Database::sqlName("nome_codigo"), Database::sqlName("nome_tabela_produto"));
}

// The fields the list and both lookups fill alike from a row of productSelect().
Produto* productFromRow(const QSqlQuery& query, QObject* owner)
{
    // The description and the weight are left for the caller to fill, as getProducts does. The
    // query must already stand on a row whose columns follow productSelect().
    auto* prod = new Produto(owner);
    prod->codigo = query.value(0).toString();
    prod->id = query.value(7).toInt();
    // Prices are stored as whole cents and leave here as text: 189900 becomes 1.899,00.
    prod->varejo = Database::formatMoney(query.value(2).toLongLong());
    prod->atacado = Database::formatMoney(query.value(3).toLongLong());
    prod->ncm = query.value(5).toString();
    prod->origem = query.value(6).toString();
    return prod;
}

} // namespace DatabaseShared

// Turns a price text into digits that count cents, or "0" when the text doesn't fit. Without a
// separator the digits already are cents: "1899" stays 1899, and "18,99" gives the same. "12,5"
// has one decimal and "1.899,00" two separated groups, so both give "0"; formPriceText has to
// bring typed text into shape first.
QString Database::priceToCents(const QString& valor)
{
    // The lookahead keeps one zero before a separator: "007" becomes "7", while "00,50" becomes
    // "0,50". A text of zeros alone becomes empty, matches neither pattern below and ends as "0".
    static const QRegularExpression leadingZeros(QStringLiteral("^0*(?![\\.,])"));
    static const QRegularExpression digitsOnly(QStringLiteral("\\A(?:\\d+)\\z"));
    static const QRegularExpression withDecimals(QStringLiteral("\\A(?:\\d*[,.]*[\\d]{2})\\z"));
    static const QRegularExpression separators(QStringLiteral("[\\.,]"));
    QString text = valor;
    text.remove(leadingZeros);
    if (digitsOnly.match(text).hasMatch() || withDecimals.match(text).hasMatch()) {
        // Separators must go before the range test, as toLongLong would refuse them. The result
        // can keep a leading zero, "0,50" giving "050", which still converts to 50.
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

// Each quote becomes one space, so the length of the text doesn't change. bindProduct applies this
// to the description only; the code is stored as given.
QString Database::removeQuotes(const QString& valor)
{
    QString text = valor;
    text.replace(QLatin1Char('\''), QLatin1Char(' '));
    text.replace(QLatin1Char('"'), QLatin1Char(' '));
    return text;
}

// Also used for the weight, which is stored in hundredths like the prices. 5 gives 0,05. The
// division is done in double, which holds whole numbers exactly up to 2^53.
QString Database::formatMoney(qint64 cents)
{
    return brazil().toString(static_cast<double>(cents) / 100.0, 'f', 2);
}

// Reads the catalogue in id order, each chunk starting after the last id of the one before. Ids,
// not offsets, mark the position, so rows deleted between two chunks can't make the next one skip
// others. An empty result sets noResults and emits no signal.
QList<Produto*> Database::getProducts()
{
    logInfo(QStringLiteral(">>>>> Consulta de produtos"));
    QSqlQuery query(getConnection());
    query.setForwardOnly(true);
    // In chunks by id, each its own read: one read of a large catalogue would keep every
    // commit (such as the terminal row written before a price answer) waiting until it ends.
    const bool prepared =
        query.prepare(productSelect() + QStringLiteral(" WHERE %1 > ? ORDER BY %1 LIMIT %2")
                                            .arg(sqlName("nome_id"))
                                            .arg(listChunk));
    if (!prepared)
        reportPrepareFailure(2, query.lastError().text());
    QList<Produto*> list;
    // The smallest 64-bit value lets the first chunk start below ordinary ids, negative ones
    // included. It also serves below to recognise the first pass, so the success line is logged
    // once and not for each chunk.
    QVariant lastId = std::numeric_limits<qint64>::min();
    // read starts at listChunk only to enter the loop; afterwards a chunk that isn't full ends it.
    // 4500 products take reads of 2000, 2000 and 500. Exactly 4000 take a third read that returns
    // nothing.
    for (int read = listChunk; read == listChunk;) {
        if (prepared)
            query.bindValue(0, lastId);
        if (!query.exec()) {
            const QString text = query.lastError().text();
            logError(QStringLiteral("Execucao 2 da query falhou: %1 ").arg(text));
            setLastError(text);
            // Rows from earlier chunks are dropped too, so the caller gets no partial catalogue.
            qDeleteAll(list);
            list.clear();
            break;
        }
        if (lastId == QVariant(std::numeric_limits<qint64>::min()))
            logInfo(QStringLiteral("Consulta de produtos OK"));
        for (read = 0; query.next(); ++read) {
            // A QObject must live on its parent's thread, and DbController::reloadInBackground
            // calls this on a pool thread. It then moves the products to its own thread, which Qt
            // allows only for objects without a parent.
            auto* prod = productFromRow(query, ownerOnThisThread(parent()));
            prod->descricao = query.value(1).toString();
            prod->pesoqtd = formatMoney(query.value(4).toLongLong());
            list.append(prod);
            // Rows arrive in ascending id order, so the last one read holds the highest id and is
            // where the next chunk begins.
            lastId = query.value(7);
        }
        // Ends this chunk's read but keeps the prepared statement, which the next pass binds and
        // runs again.
        query.finish();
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

namespace {

// Steps 1 and 2 shared by insert and update: two decimals, then the log block.
void prepareProductTexts(const QString& title, Database* db, const QString& codigo,
                         const QString& descricao, QString& varejo, QString& atacado,
                         QString& pesoqtd, int ncm, int origem)
{
    // Rewrites the caller's three texts in place and must run once, before bindProduct. A typed
    // "15" becomes "1500", which priceToCents reads as 1500 cents; without this step it would be
    // stored as 15 cents. A second run would make it "150000".
    varejo = db->formPriceText(varejo);
    atacado = db->formPriceText(atacado);
    pesoqtd = db->formPriceText(pesoqtd);
    logInfo(title);
    logInfo(QStringLiteral("Codigo: %1").arg(codigo));
    logInfo(QStringLiteral("Descricao: %1").arg(Database::outsideText(descricao)));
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
    // The values go in by position, in the order of productColumnKeys. An update adds the id after
    // them.
    query.addBindValue(codigo);
    query.addBindValue(Database::removeQuotes(descricao));
    // Bound as a number, so the column receives an integer and not text. priceToCents has already
    // checked that it fits 64 bits.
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
        values << Database::outsideText(value.toString());
    return QStringLiteral("Query: %1 [%2]")
        .arg(query.lastQuery(), values.join(QStringLiteral(", ")));
}

} // namespace

// The id argument is ignored. The result is the new row's id, or -1 on failure.
int Database::insertProduct(int id, QString codigo, QString descricao, QString varejo,
                            QString atacado, QString pesoqtd, int ncm, int origem)
{
    Q_UNUSED(id);
    prepareProductTexts(QStringLiteral(">>>>> Inserindo produto:"), this, codigo, descricao, varejo,
                        atacado, pesoqtd, ncm, origem);
    const QString table = sqlName("nome_tabela_produto");
    // The gate lives until the function returns, so it covers both the insert and the MAX query
    // that looks up the new id.
    const WriteGate gate;
    QSqlQuery query(getConnection());
    const bool prepared = query.prepare(productInsert());
    // Binding and logging come before the check of prepared, so the log shows the statement and
    // its values even when the preparation failed.
    bindProduct(query, codigo, descricao, varejo, atacado, pesoqtd, ncm, origem);
    logInfo(queryLine(query));
    if (!prepared) {
        reportPrepareFailure(3, query.lastError().text());
        return -1;
    }
    if (!query.exec()) {
        const QString text = query.lastError().text();
        setLastError(text);
        // A repeated code is an expected user mistake: it is signalled to the interface and not
        // logged as an error. lastError holds the database text in both cases.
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
    // Takes the highest id as that of the new row, which relies on the table handing out growing
    // ids.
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

// True means that the statement ran, not that a row had this id: an update matching nothing also
// succeeds and emits produtosChanged.
bool Database::updateProduct(int id, QString codigo, QString descricao, QString varejo,
                             QString atacado, QString pesoqtd, int ncm, int origem)
{
    prepareProductTexts(QStringLiteral(">>>>> Atualizando produto:"), this, codigo, descricao,
                        varejo, atacado, pesoqtd, ncm, origem);
    const WriteGate gate;
    QSqlQuery query(getConnection());
    const bool prepared = query.prepare(productUpdate(sqlName("nome_id")));
    bindProduct(query, codigo, descricao, varejo, atacado, pesoqtd, ncm, origem);
    // Must follow bindProduct, because the WHERE mark is the eighth and last in productUpdate.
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

// 1200 ids go as 500, 500 and 200 within one transaction. Up to 500 need a single statement, which
// SQLite already applies whole or not at all, so no transaction is opened.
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
    // The body runs at least once. An empty selection therefore sends IN (), which SQLite accepts
    // and which deletes nothing, and the call returns true.
    do {
        const QList<int> chunk = idList.mid(start, deleteChunk);
        QStringList marks;
        for (int i = 0; i < chunk.size(); ++i)
            marks << QStringLiteral("?");
        // Each chunk prepares its own query, since the number of marks follows the chunk's size
        // and the last one is usually shorter.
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
    // Until the commit succeeds nothing is deleted for good, so a failed one is rolled back to
    // leave the connection without an open transaction.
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

// Returns the number with exactly casas decimals and its separator removed. With two, "15,9" gives
// "1590", "15" gives "1500" and "15.999" gives "1599": extra digits are cut, not rounded. The
// comma is tried first, and the dot only when there is no comma.
QString Database::corrigirCasasDecimais(QString valor, int casas)
{
    QStringList parts = valor.split(QLatin1Char(','));
    if (parts.size() == 1) {
        parts = valor.split(QLatin1Char('.'));
        // The added comma gives a whole number an empty fraction, which the loop below fills with
        // zeros. Empty text becomes "00" this way and ends as 0 in priceToCents.
        if (parts.size() == 1)
            parts = (valor + QLatin1Char(',')).split(QLatin1Char(','));
    }
    // More than one separator of the same kind, as in "1,2,3", has no clear decimal part. The text
    // goes back unchanged, and priceToCents turns this one into "0".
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
    // "1.899,00" loses its dot and becomes "189900"; "1.899.000" has two groups, so it counts as
    // whole and becomes "189900000". Left in place, the dot of "1.899,00" would survive the split
    // at the comma, and priceToCents would reject the text.
    QString text = typed;
    if (grouped.match(text).hasMatch())
        text.remove(QLatin1Char('.'));
    return corrigirCasasDecimais(text, 2);
}
