// Database: the terminal table.
#include "Database.h"

#include "DatabaseShared.h"
#include "Terminal.h"
#include "WriteGate.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using DatabaseShared::ownerOnThisThread;

namespace {

// An invalid date is bound as a null of date type, so the column gets NULL. getTerminais reads
// that back as an invalid QDateTime, so "no date yet" survives the round trip.
QVariant dateValue(const QDateTime& value)
{
    return value.isValid() ? QVariant(value) : QVariant(QVariant::DateTime);
}

// Binding by name lets the update and the insert share this function although they list the
// columns in different orders. Both must contain all ten names; a new column needs its name here
// and in both statements.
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

// Terminal statements report a failed preparation through the run that follows, with the
// preparation's text, which names the cause (the run's own text only says there is no query).
QString preparedOrError(QSqlQuery& query, const QString& statement)
{
    // The text is taken at once because the later exec() replaces the query's last error. An empty
    // result means that the preparation succeeded.
    return query.prepare(statement) ? QString() : query.lastError().text();
}

// Call it only after a failed exec(). The preparation's error wins when there was one; otherwise
// the query's own error is the cause.
QString failureText(const QSqlQuery& query, const QString& prepareError)
{
    return prepareError.isEmpty() ? query.lastError().text() : prepareError;
}

} // namespace

// An empty list can mean no terminals or a failed read; only the failure goes to
// reportTerminalFailure.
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
        // The indexes follow the SELECT list, where mac comes before ip, so a change to one must
        // be made in the other.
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

// The row is found by its mac, which the statement never changes. True means that the update ran,
// even if no row matched, so it doesn't prove that the terminal is stored.
bool Database::updateTerminal(const Terminal* terminal)
{
    if (!terminal)
        return false;
    QString statement = QStringLiteral(
        "UPDATE terminal SET ip = :ip, port = :port, versao = :versao, versao_firmware = "
        ":versao_firmware, ultima_consulta = :ultima_consulta, ultimo_codigo_consultado = "
        ":ultimo_codigo_consultado, ultima_conexao = :ultima_conexao, ultima_desconexao = "
        ":ultima_desconexao, is_desconectado = :is_desconectado WHERE mac = :mac");
    // While macUnread() holds, the mac alone isn't enough to pick the row, and other terminals'
    // rows could be overwritten. The ip must match as well, so in this state a terminal with a new
    // address doesn't update its old row. The repeated :ip takes the same bound value.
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

// Always adds a row and never looks for an existing one; whether a repeated terminal is refused
// depends on the table's own constraints.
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
    // An empty mac identifies no terminal, so nothing is deleted and the call returns false
    // without a report.
    if (!terminal || terminal->mac.isEmpty())
        return false;
    // Asked once, so that the choice of statement and the binding of :ip below can't disagree. The
    // condition is the same as in updateTerminal, so both pick rows by the same rule.
    const bool byIp = terminal->macUnread();
    const WriteGate gate;
    QSqlQuery query(getConnection());
    const QString prepareError = preparedOrError(
        query, byIp ? QStringLiteral("DELETE FROM terminal WHERE mac = :mac AND ip = :ip")
                    : QStringLiteral("DELETE FROM terminal WHERE mac = :mac"));
    query.bindValue(QStringLiteral(":mac"), terminal->mac);
    // The shorter statement has no :ip, so the value is bound only when the longer one was chosen.
    if (byIp)
        query.bindValue(QStringLiteral(":ip"), terminal->ip);
    if (!query.exec()) {
        reportTerminalFailure(QStringLiteral("deleteTerminal"), failureText(query, prepareError));
        return false;
    }
    return true;
}

// Removes every row with this address, whatever its mac. An empty address is refused, since it
// would match all rows stored without one.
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
