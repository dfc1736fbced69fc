// Database: the import and export jobs: product and IBPTax files in, product files out.
#include "Database.h"

#include "DatabaseShared.h"
#include "IbptaxFile.h"
#include "Log.h"
#include "ProductFile.h"
#include "WriteGate.h"

#include <QHash>
#include <QPair>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariant>
#include <QtConcurrent>

using DatabaseShared::codeExists;
using DatabaseShared::duplicateCodeError;
using DatabaseShared::logError;
using DatabaseShared::logInfo;
using DatabaseShared::productColumns;
using DatabaseShared::productInsert;
using DatabaseShared::productUpdate;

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

// Only zeros, with or without separators: a price of 0 that was meant as one.
bool zeroText(const QString& text)
{
    bool zero = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('0'))
            zero = true;
        else if (c != QLatin1Char('.') && c != QLatin1Char(','))
            return false;
    }
    return zero;
}

// A price text of a product file as the digits of its cents, false when it is no number.
// A bare integer is cents; a comma with one or two decimals (thousands dots in groups of
// three allowed), or a dot with one or two decimals and no comma, is reais and centavos.
QPair<QString, bool> fileCents(const QString& text)
{
    static const QRegularExpression decimals(
        QStringLiteral("\\A(?:([0-9]{1,3}(?:\\.[0-9]{3})+|[0-9]+),|([0-9]+)\\.)([0-9]{1,2})\\z"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {QStringLiteral("0"), true};
    QString digits = trimmed;
    const QRegularExpressionMatch match = decimals.match(trimmed);
    if (match.hasMatch()) {
        const QString whole =
            match.capturedRef(1).isEmpty() ? match.captured(2) : match.captured(1);
        digits = QString(whole).remove(QLatin1Char('.')) +
                 match.captured(3).leftJustified(2, QLatin1Char('0'));
    }
    const QString cents = Database::priceToCents(digits);
    return {cents, cents != QLatin1String("0") || zeroText(trimmed)};
}

// The texts of one job, remembered: price, weight, NCM and origin texts repeat all over a
// product file, and the rules cost far more than a lookup.
template <typename Value, Value (*convert)(const QString&)> class TextCache
{
public:
    Value operator()(const QString& text)
    {
        auto found = cache.constFind(text);
        if (found != cache.constEnd()) {
            return found.value();
        }
        if (cache.size() >= kMaxEntries) {
            cache.clear();
        }
        return cache.insert(text, convert(text)).value();
    }

private:
    static const int kMaxEntries = 50000;
    QHash<QString, Value> cache;
};

struct JobCents
{
    TextCache<QPair<QString, bool>, fileCents> prices;
    TextCache<QString, Database::priceToCents> numbers;
};

// A digit text of priceToCents as the integer the column stores. Saves SQLite the text
// conversion on every value.
QVariant digitsValue(const QString& digits)
{
    return QVariant(digits.toLongLong());
}

// The seven column values of one record, as the import stores them. Price texts that are
// no number go to notNumbers.
QStringList productValues(const QStringList& record, JobCents& cents, QStringList& notNumbers)
{
    const bool withWeight = record.size() >= 7;
    const auto price = [&](int field) {
        const QPair<QString, bool> value = cents.prices(record.at(field));
        if (!value.second)
            notNumbers << record.at(field);
        return value.first;
    };
    const QString varejo = price(2);
    const QString atacado = price(3);
    const QString pesoqtd = withWeight ? price(4) : QStringLiteral("0");
    const int ncm = withWeight ? 5 : 4;
    return {record.at(0),
            Database::removeQuotes(record.at(1)),
            varejo,
            atacado,
            pesoqtd,
            cents.numbers(record.at(ncm)),
            cents.numbers(record.at(ncm + 1))};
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

    // A batch whose pages outgrow the cache would write them out early and so keep lookups
    // off the file until its commit.
    runQuietly(db, QStringLiteral("PRAGMA cache_spill = OFF"));
    JobStatement exists(db, codeExists());
    JobStatement update(db, productUpdate(sqlName("nome_codigo")));
    JobStatement insert(db, productInsert());

    const bool fixedWidth =
        file.format() == ProductFile::Legado || file.format() == ProductFile::PluBase;
    const int lineCount = file.lineCount();
    JobCents cents;
    QStringList notNumbers;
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
        notNumbers.clear();
        const QStringList values = productValues(record, cents, notNumbers);
        if (!notNumbers.isEmpty()) {
            Log::instance()->warn(QStringLiteral("Preco invalido na linha %1, gravado como 0: %2")
                                      .arg(QString::number(file.lineNumber()),
                                           notNumbers.join(QStringLiteral(", "))));
        }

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
    // The lines go first to a table of this connection alone, in memory, which locks nothing
    // of the catalogue: product saves and terminal rows go on while the file is read. The
    // rates are replaced in one short transaction once every line is in, so a file that
    // fails leaves them as they were.
    const auto fail = [this, &db, &file](const QString& text) {
        logError(text);
        emit importError(text);
        runQuietly(db, QStringLiteral("ROLLBACK;"));
        runQuietly(db, QStringLiteral("DROP TABLE IF EXISTS temp.ibptax_lido"));
        file.close();
    };
    runQuietly(db, QStringLiteral("PRAGMA temp_store = MEMORY"));
    runQuietly(db, QStringLiteral("DROP TABLE IF EXISTS temp.ibptax_lido"));
    QSqlQuery staging(db);
    if (!staging.exec(QStringLiteral("CREATE TEMP TABLE ibptax_lido (codigo, aliqnac, aliqimp)")) ||
        !staging.exec(QStringLiteral("BEGIN TRANSACTION;"))) {
        fail(staging.lastError().text());
        return;
    }
    logInfo(QStringLiteral("Inserindo %1 items na tabela de ibptax...").arg(file.lineCount()));
    JobStatement insert(
        db,
        QStringLiteral("INSERT INTO temp.ibptax_lido (codigo, aliqnac, aliqimp) VALUES (?, ?, ?)"));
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
                logError(insert.text);
                fail(insert.query.lastError().text());
                return;
            }
        }
        ++linesRead;
        emit updateProgress(percentOf(linesRead, lineCount));
    }
    insert.query.finish();
    if (!staging.exec(QStringLiteral("COMMIT TRANSACTION;"))) {
        fail(staging.lastError().text());
        return;
    }
    if (!replaceRates(db, fail))
        return;
    runQuietly(db, QStringLiteral("DROP TABLE IF EXISTS temp.ibptax_lido"));
    logInfo(QStringLiteral("Insercao de dados concluida"));
    file.close();
    emit importFinished();
}

// The one write of the IBPTax job, as short as a batch of the product import: the old rates
// out, the lines read in, all or nothing.
bool Database::replaceRates(QSqlDatabase db, const std::function<void(const QString&)>& fail)
{
    BatchTurn batch;
    batch.begin();
    QString beginError;
    if (!beginImmediate(db, &beginError)) {
        fail(beginError);
        return false;
    }
    const QString table = sqlName("nome_tabela_ibptax");
    logInfo(QStringLiteral("Apagando registros da tabela IBPTax..."));
    QSqlQuery clear(db);
    if (!clear.prepare(QStringLiteral("DELETE FROM %1").arg(table)) || !clear.exec()) {
        logError(QStringLiteral("Erro na delecao dos registros da tabela de ibptax"));
        fail(clear.lastError().text());
        return false;
    }
    logInfo(QStringLiteral("Registros apagados."));
    const QString statement =
        QStringLiteral("INSERT INTO %1 (%2, %3, %4) SELECT codigo, aliqnac, aliqimp FROM "
                       "temp.ibptax_lido ORDER BY rowid")
            .arg(table, sqlName("nome_ibptax_codigo"), sqlName("nome_ibptax_aliqnac"),
                 sqlName("nome_ibptax_aliqimp"));
    QSqlQuery copy(db);
    if (!copy.prepare(statement) || !copy.exec()) {
        logError(statement);
        fail(copy.lastError().text());
        return false;
    }
    QSqlQuery commit(db);
    if (!commit.exec(QStringLiteral("COMMIT TRANSACTION;"))) {
        // The rollback in fail releases the write lock; the old rates stay.
        fail(commit.lastError().text());
        return false;
    }
    return true;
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
    int leftOut = 0;
    while (query.next()) {
        const auto text = [&query](int column) { return query.value(column).toString(); };
        const QString line = ProductFile::recordLine(formato, text(0), text(1).simplified(),
                                                     text(2), text(3), text(4), text(5), text(6));
        if (line.isNull()) {
            logError(ProductFile::noFormatText());
            return;
        }
        if (!ProductFile::fitsFormat(formato, text(0), text(2))) {
            // Written cut short it would read back as another product, or refuse the file.
            Log::instance()->warn(
                QStringLiteral("Produto de codigo %1 nao cabe no formato %2, deixado de fora da "
                               "exportacao")
                    .arg(text(0), formato == 0 ? QStringLiteral("CSV") : QStringLiteral("Legado")));
            ++leftOut;
            continue;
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
    logInfo(written + leftOut > 0 ? QStringLiteral("Gravacao do arquivo finalizada.")
                                  : QStringLiteral("Consulta nao encontrou nenhum resultado"));
    if (leftOut > 0) {
        Log::instance()->warn(
            QStringLiteral("%1 produto(s) deixado(s) de fora da exportacao").arg(leftOut));
    }
}
