// Database: product and IBPTax lookups, scale codes and their prices.
#include "Database.h"

#include "Config.h"
#include "DatabaseShared.h"
#include "Produto.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCodec>
#include <QVariant>

using DatabaseShared::codeExists;
using DatabaseShared::logInfo;
using DatabaseShared::noResults;
using DatabaseShared::ownerOnThisThread;
using DatabaseShared::productFromRow;
using DatabaseShared::productSelect;

namespace {

// What a terminal lookup reads of a description: far more than its display lines show, so
// that a description of megabytes costs a scan no more than a short one.
const int kLookupDescriptionChars = 256;

// A description stored as the Latin-1 reading of UTF-8 bytes (mojibake) is repaired; one
// stored correctly, whose Latin-1 bytes are no valid UTF-8, is kept as it is.
QString terminalDescription(const QString& stored)
{
    // Works on a copy, so that the length test further down still sees the stored size, before
    // anything is cut at a NUL.
    QString text = stored;
    const int nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    // A character above 0xff cannot have come from reading bytes as Latin-1, so such a text is no
    // mojibake. It must leave here, since toLatin1 below would lose that character.
    for (const QChar c : text) {
        if (c.unicode() > 0xff)
            return text;
    }
    // Stored as the two characters C3 A7, a c with cedilla decodes to the single E7. Stored
    // correctly as E7, it is a lead byte without its continuation bytes, so the decoder counts it
    // as invalid or remaining and the text stays. Plain ASCII comes out the same either way.
    const QByteArray bytes = text.toLatin1();
    QTextCodec::ConverterState state;
    const QString decoded =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // A description cut short by the lookup may end inside a character: that tail goes.
    const bool cut = stored.size() >= kLookupDescriptionChars;
    // Passing a state makes the decoder hold back an unfinished last character instead of emitting
    // a replacement for it. Unfinished bytes are accepted only when the stored text reached the
    // 256 character limit; in a shorter text they mean it was not UTF-8.
    return state.invalidChars == 0 && (state.remainingChars == 0 || cut) ? decoded : text;
}

// Accepts 1 to 18 digits. The largest such key, 999999999999999999, fits a qint64, so toLongLong
// in findProduct cannot overflow. Comparing with '0' and '9' also keeps out digits of other
// scripts, which QChar::isDigit would let through.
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
    // The thousands dots are required here: 1.234,56 matches, while 1234,56 does not and goes to
    // priceToCents. Exactly two decimals are needed, because dropping the separators gives cents
    // only then. Static, so the pattern is built once.
    static const QRegularExpression money(QStringLiteral("\\A-?\\d{1,3}(\\.\\d{3})*,\\d{2}\\z"));
    if (money.match(text).hasMatch()) {
        QString digits = text;
        digits.remove(QLatin1Char('.')).remove(QLatin1Char(','));
        return digits.toLongLong();
    }
    return Database::priceToCents(text).toLongLong();
}

// After a product lookup ran: whether it found a row, either way logged.
bool firstRowFound(QSqlQuery& query)
{
    logInfo(QStringLiteral("Execucao da query OK"));
    // Leaves the query standing on its first row, so callers read value() directly and must not
    // call next() again.
    if (query.next()) {
        logInfo(QStringLiteral("Busca de produto OK:"));
        return true;
    }
    logInfo(QStringLiteral("Busca nao encontrou nenhum resultado"));
    return false;
}

} // namespace

// False means either that no row has the code or that the query failed. The last error is emptied
// only after a query that ran.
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

// Mask and code are read side by side, position by position. With mask FCCCKKK and code 2123450,
// letter C gives 123 and K gives 450. Positions of one letter need not be adjacent; they are
// joined in order. A letter missing from the mask gives an empty text, which the callers'
// toLongLong turns into 0.
QString Database::extractMaskField(const QString& mask, const QString& codigo,
                                   const QString& letter)
{
    logInfo(QString::number(mask.size()));
    QString out;
    if (!letter.isEmpty()) {
        // Only the first character of letter counts.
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

// For a product already filled in: the cents are recovered from its display texts, where
// findProduct passes them straight from the row. The result is dropped, so on an overflow
// precoBalanca keeps its earlier value.
void Database::setPrecoBalanca(Produto* prod, QString codigo, int pesoqtd)
{
    if (!prod)
        return;
    applyScalePrice(prod, codigo, pesoqtd, centsOfMoneyText(prod->varejo),
                    centsOfMoneyText(prod->atacado));
}

// Sets precoBalanca from the digits inside the scale code: K positions hold a weight to be
// multiplied by a unit price, P positions the price itself. A mask with neither leaves the field
// alone and still returns true. False comes only from an overflowing K product, and then P is not
// looked at.
bool Database::applyScalePrice(Produto* prod, const QString& codigo, int pesoqtd,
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
        // The wholesale price needs a weight strictly above pesoqtd: with 5000, a weight of 5000
        // still pays retail and 5001 pays wholesale. A pesoqtd of 0 turns wholesale off.
        if (pesoqtd != 0 && pesoqtd < weight) {
            logInfo(QStringLiteral("atacado: ") + prod->atacado);
            unitCents = atacadoCents;
        } else {
            logInfo(QStringLiteral("varejo: ") + prod->varejo);
        }
        logInfo(QStringLiteral("Peso do BD: %1").arg(unitCents));
        qint64 total = 0;
        if (__builtin_mul_overflow(weight, unitCents, &total)) {
            // Wrapped round it would be a wrong (negative) price on the terminal.
            DatabaseShared::logError(
                QStringLiteral("Preco de balanca fora do limite: peso %1 x preco %2")
                    .arg(weight)
                    .arg(unitCents));
            return false;
        }
        // The weight is in thousandths of the unit the price is for, and the division drops
        // fractions of a cent: 1250 at 1999 cents is 2498750, which gives 2498 cents.
        prod->precoBalanca = formatMoney(total / 1000);
        logInfo(QStringLiteral("preco_balanca->valor: %1").arg(prod->precoBalanca));
    }
    // Runs after the K branch, so a mask holding both letters ends with the price printed in the
    // code. Its digits are taken as cents, with no division.
    if (mask.contains(QLatin1Char('P'))) {
        logInfo(QStringLiteral("entrou PREÇO"));
        prod->precoBalanca =
            formatMoney(extractMaskField(mask, codigo, QStringLiteral("P")).toLongLong());
    }
    return true;
}

// Differs from productExists in the number it reports failures with and in having no early return:
// every path ends with setLastError on an empty text.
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

// Passing no flag means a null result does not tell a missing product from a failed query.
Produto* Database::getProduct(QString codigo)
{
    return findProduct(codigo, nullptr);
}

// Null with *failed false means there is no such product; null with *failed true means the lookup
// could not be completed. The flag may be null and is reset first, so a caller need not initialise
// it.
Produto* Database::findProduct(const QString& codigo, bool* failed)
{
    if (failed)
        *failed = false;
    logInfo(QStringLiteral(">>>>> Consulta de produto:"));
    logInfo(QStringLiteral("Codigo: %1").arg(outsideText(codigo)));
    logInfo(QStringLiteral("Verificador de codigo de balança"));
    const QString flag = Config::instance()->balanca(QStringLiteral("bandeira"));
    // A code counts as a scale code when it starts with the flag. A setting that is empty or
    // longer than one character matches nothing, so every code is then an ordinary one.
    const bool scale = flag.size() == 1 && !codigo.isEmpty() && codigo.at(0) == flag.at(0);
    QString key = codigo;
    if (scale) {
        logInfo(QStringLiteral("FORMATO BALANÇA"));
        key = extractMaskField(Config::instance()->balanca(QStringLiteral("formato_balanca")),
                               codigo, QStringLiteral("C"));
    } else {
        logInfo(QStringLiteral("Codigo comum"));
    }
    // A key that cannot be looked up counts as not found rather than as a failure, and never
    // reaches the database.
    if (!isLookupKey(key)) {
        logInfo(QStringLiteral("Busca nao encontrou nenhum resultado"));
        setLastError(noResults);
        return nullptr;
    }
    // The number drops leading zeros, so 00123 and 123 search for the same product. If several
    // rows match, the ORDER BY with LIMIT 1 settles on the lowest id.
    const qint64 keyValue = key.toLongLong();
    QSqlQuery query(getConnection());
    query.setForwardOnly(true);
    // The text comparison takes the key without leading zeros; both terms have an index.
    if (!query.prepare(
            productSelect(kLookupDescriptionChars) +
            QStringLiteral(" WHERE %1 = ? OR CAST(%1 AS INTEGER) = ? ORDER BY %2 LIMIT 1")
                .arg(sqlName("nome_codigo"), sqlName("nome_id")))) {
        reportPrepareFailure(7, query.lastError().text());
        if (failed)
            *failed = true;
        return nullptr;
    }
    // Bound twice, once for each placeholder of the OR.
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
    // Repaired for the terminal here, whereas getProductById hands over the description as stored.
    prod->descricao = terminalDescription(query.value(1).toString());
    prod->isBalanca = scale;
    if (scale) {
        // Columns 2, 3 and 4 are the retail cents, the wholesale cents and pesoqtd; the order
        // comes from productSelect and has to match these indexes.
        if (!applyScalePrice(prod, codigo, query.value(4).toInt(), query.value(2).toLongLong(),
                             query.value(3).toLongLong())) {
            // The caller gets null and could not free the object, so it goes here. The product
            // exists but has no usable price, hence a failure and not a missing product.
            delete prod;
            setLastError(QStringLiteral("Preco de balanca fora do limite"));
            if (failed)
                *failed = true;
            return nullptr;
        }
    } else {
        prod->pesoqtd = QStringLiteral("0");
        prod->precoCodBarra = QStringLiteral("0");
    }
    logInfo(QStringLiteral("Codigo: %1").arg(outsideText(query.value(0).toString())));
    logInfo(QStringLiteral("Descricao: %1").arg(outsideText(query.value(1).toString())));
    logInfo(QStringLiteral("Preco varejo: %1").arg(query.value(2).toString()));
    logInfo(QStringLiteral("Preco atacado: %1").arg(query.value(3).toString()));
    logInfo(QStringLiteral("Peso: %1").arg(query.value(4).toString()));
    logInfo(QStringLiteral("NCM: %1").arg(query.value(5).toString()));
    logInfo(QStringLiteral("Origem: %1").arg(query.value(6).toString()));
    setLastError(QString());
    return prod;
}

// Looks up by row id, so there is no scale flag, no key check and no limit on the description
// length. Null stands for both a missing row and a failed query.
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
    // Here the stored pesoqtd is kept, formatted like money; findProduct sets it to 0 for an
    // ordinary code.
    prod->pesoqtd = formatMoney(query.value(4).toLongLong());
    prod->isBalanca = false;
    prod->precoCodBarra = QStringLiteral("0");
    setLastError(QString());
    return prod;
}

// Returns two rates or an empty list, which covers both an unknown NCM and a failed query. The
// order matters: getDisplayText takes the first for an origem of 0 and the second for any other.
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
