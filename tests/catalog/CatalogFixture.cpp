#include "CatalogFixture.h"

#include "Config.h"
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
    connect(Log::instance(), &Log::newLog, this, &LogCapture::take, Qt::DirectConnection);
}

void LogCapture::take(const QString& screenLine)
{
    // "dd.MM.yyyy::HH:mm::LEVEL :: text'" or "LEVEL :: text'"
    const int sep = screenLine.indexOf(QStringLiteral(" :: "));
    QString head = screenLine.left(sep);
    head = head.mid(head.lastIndexOf(QStringLiteral("::")) + 1).remove(QLatin1Char(':'));
    QString text = screenLine.mid(sep + 4);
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
    const QList<QPair<QString, QString>> names = {
        {"nome_tabela_produto", "produto"},
        {"nome_id", "id"},
        {"nome_codigo", "codigo"},
        {"nome_descricao", "descricao"},
        {"nome_preco_varejo", "preco_varejo"},
        {"nome_preco_atacado", "preco_atacado"},
        {"nome_pesoqtd", "pesoqtd"},
        {"nome_ncm", "ncm"},
        {"nome_origem", "origem"},
        {"nome_tabela_ibptax", "ibptax"},
        {"nome_ibptax_codigo", "codigo"},
        {"nome_ibptax_aliqnac", "aliqnac"},
        {"nome_ibptax_aliqimp", "aliqimp"},
    };
    for (const auto& name : names)
        config->setDatabase(name.first, name.second);
    config->setBalanca("bandeira", "2");
    config->setBalanca("formato_balanca", "BCCCCCCKKKKKD");
    config->setBalanca("custom_exibir_balanca", "true");
    config->setBalanca("custom_balanca1", "[nome]");
    config->setBalanca("custom_balanca2", "[preco_balanca]");
    config->setBalanca("custom_balanca3", "");
    config->setBalanca("custom_balanca4", "");
    config->setCustomDisplay("custom_linha1", "[nome]");
    config->setCustomDisplay("custom_linha2", "[preco_atacado]");
    config->setCustomDisplay("custom_linha3", "[preco_varejo]");
    config->setCustomDisplay("custom_linha4", "");
    config->setCustomDisplay("custom_exibir_sem_valor", "true");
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
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(quoted)) || !query.next())
        return -1;
    return query.value(0).toInt();
}

void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

QString urlOf(const QString& name)
{
    return QUrl::fromLocalFile(name).toString();
}

} // namespace catalogtest
