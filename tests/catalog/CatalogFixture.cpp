/*
 * Gives the catalogue tests a known start and a way to check results: an empty folder with a new
 * catalogue, default settings, rows written by plain SQL, and a record of what was logged. The row
 * helpers work on the calling thread's connection, so the tables must exist there first. The log
 * record is filled by whichever thread logs, and a mutex guards it against the test thread reading
 * at the same time.
 */
#include "CatalogFixture.h"

#include "Config.h"
#include "ConfigDefaults.h"
#include "Database.h"
#include "Log.h"
#include "TestMain.h"

#include <QFile>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>
#include <QVariant>

namespace catalogtest {

LogCapture::LogCapture()
{
    // A direct connection runs take() on the logging thread itself, so a line is recorded before
    // the log call returns, even when that thread has no event loop.
    connect(Log::instance(), &Log::newLog, this, &LogCapture::take, Qt::DirectConnection);
}

void LogCapture::take(const QString& screenLine)
{
    // "dd.MM.yyyy::HH:mm::LEVEL :: text'" or "LEVEL :: text'"
    const int sep = screenLine.indexOf(QStringLiteral(" :: "));
    QString head = screenLine.left(sep);
    // From "dd.MM.yyyy::HH:mm::INFO" this keeps ":INFO" and then drops the colon. Without a "::"
    // the search gives -1, so mid(0) keeps the whole head.
    head = head.mid(head.lastIndexOf(QStringLiteral("::")) + 1).remove(QLatin1Char(':'));
    QString text = screenLine.mid(sep + 4);
    // Drops the quote that ends the line.
    text.chop(1);
    QMutexLocker locker(&lock);
    lines.append({head.trimmed(), text});
}

QStringList LogCapture::messages(const QString& level) const
{
    QMutexLocker locker(&lock);
    QStringList out;
    for (const auto& line : lines) {
        if (line.first == level)
            out << line.second;
    }
    return out;
}

QStringList LogCapture::all() const
{
    QMutexLocker locker(&lock);
    QStringList out;
    for (const auto& line : lines)
        out << line.second;
    return out;
}

int LogCapture::count(const QString& level, const QString& text) const
{
    // Counts whole texts: a longer message that merely contains the text does not count.
    return messages(level).count(text);
}

void LogCapture::clear()
{
    QMutexLocker locker(&lock);
    lines.clear();
}

void freshCatalogue(Database& db)
{
    zuvtest::freshCurrentDir();
    db.initDb();
}

void restoreDefaultSettings()
{
    Config* config = Config::instance();
    for (const auto& entry : ConfigDefaults::database()) {
        if (entry.first.startsWith(QLatin1String("nome_")))
            config->setDatabase(entry.first, entry.second);
    }
    for (const auto& entry : ConfigDefaults::balanca())
        config->setBalanca(entry.first, entry.second);
    for (const auto& entry : ConfigDefaults::customDisplay())
        config->setCustomDisplay(entry.first, entry.second);
}

int addRow(const QString& codigo, const QString& descricao, qint64 varejo, qint64 atacado,
           qint64 pesoqtd, int ncm, int origem)
{
    QSqlQuery query(Database::getConnection());
    query.prepare("INSERT INTO produto (codigo, descricao, preco_varejo, preco_atacado, pesoqtd, "
                  "ncm, origem) VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (const QVariant& value :
         {QVariant(codigo), QVariant(descricao), QVariant(varejo), QVariant(atacado),
          QVariant(pesoqtd), QVariant(ncm), QVariant(origem)})
        query.addBindValue(value);
    // A row that cannot be stored ends the test program here, instead of showing up later as a
    // puzzling comparison.
    if (!query.exec())
        qFatal("addRow: %s", qPrintable(query.lastError().text()));
    return query.lastInsertId().toInt();
}

void addIbptax(int codigo, double aliqnac, double aliqimp)
{
    QSqlQuery query(Database::getConnection());
    query.prepare("INSERT INTO ibptax (codigo, aliqnac, aliqimp) VALUES (?, ?, ?)");
    query.addBindValue(codigo);
    query.addBindValue(aliqnac);
    query.addBindValue(aliqimp);
    if (!query.exec())
        qFatal("addIbptax: %s", qPrintable(query.lastError().text()));
}

int rowCount(const QString& table)
{
    QSqlQuery query(Database::getConnection());
    QString quoted = table;
    // Inside a quoted SQL name a double quote is written twice.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(quoted)) || !query.next())
        return -1;
    return query.value(0).toInt();
}

QString urlOf(const QString& name)
{
    return QUrl::fromLocalFile(name).toString();
}

} // namespace catalogtest
