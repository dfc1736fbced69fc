/*
 * Converts a terminal record to and from JSON and duplicates it in memory. The JSON constructor
 * and toJson() must use the same keys, and copy() lists the fields once more, so a new field has
 * to be added in all three places. Reading is lenient: missing or wrongly typed values become
 * empty text, invalid dates or false, and no error is reported.
 */
#include "Terminal.h"

#include <QJsonValue>

namespace {

// A JSON number is not converted: a port stored as 5000 reads as empty, while "5000" is kept.
QString textOf(const QJsonObject& json, const char* key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// ISO 8601 local time to the second: Qt's text date form follows the user's locale on
// writing (day and month names) but reads only English names back.
QDateTime dateOf(const QJsonObject& json, const char* key)
{
    const QString text = textOf(json, key);
    return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODate);
}

// An invalid date gives empty text, which dateOf() turns back into an invalid date, so "never
// happened" survives the round trip.
QString dateText(const QDateTime& date)
{
    return date.toString(Qt::ISODate);
}

} // namespace

Terminal::Terminal(QObject* parent) : QObject(parent) {}

Terminal::Terminal(const QJsonObject& json)
    : QObject(nullptr), ip(textOf(json, "ip")), port(textOf(json, "port")),
      mac(textOf(json, "mac")), versao(textOf(json, "versao")),
      versao_firmware(textOf(json, "versao_firmware")),
      ultima_consulta(dateOf(json, "ultima_consulta")),
      ultimo_codigo_consultado(textOf(json, "ultimo_codigo_consultado")),
      ultima_conexao(dateOf(json, "ultima_conexao")),
      ultima_desconexao(dateOf(json, "ultima_desconexao")),
      desconectado(json.value(QLatin1String("desconectado")).toBool(false))
{
}

Terminal::~Terminal() = default;

QJsonObject Terminal::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("ip"), ip);
    json.insert(QStringLiteral("port"), port);
    json.insert(QStringLiteral("mac"), mac);
    json.insert(QStringLiteral("versao"), versao);
    json.insert(QStringLiteral("versao_firmware"), versao_firmware);
    json.insert(QStringLiteral("ultima_consulta"), dateText(ultima_consulta));
    json.insert(QStringLiteral("ultimo_codigo_consultado"), ultimo_codigo_consultado);
    json.insert(QStringLiteral("ultima_conexao"), dateText(ultima_conexao));
    json.insert(QStringLiteral("ultima_desconexao"), dateText(ultima_desconexao));
    json.insert(QStringLiteral("desconectado"), desconectado);
    return json;
}

// QObject cannot be copied, so a fresh object is filled field by field. Its signal connections are
// not carried over.
std::unique_ptr<Terminal> Terminal::copy() const
{
    auto record = std::make_unique<Terminal>();
    record->ip = ip;
    record->port = port;
    record->mac = mac;
    record->versao = versao;
    record->versao_firmware = versao_firmware;
    record->ultima_consulta = ultima_consulta;
    record->ultimo_codigo_consultado = ultimo_codigo_consultado;
    record->ultima_conexao = ultima_conexao;
    record->ultima_desconexao = ultima_desconexao;
    record->desconectado = desconectado;
    return record;
}

QString Terminal::unreadMac()
{
    return QStringLiteral("0:0:0:0:0:0");
}

bool Terminal::macUnread() const
{
    // The comparison is on exact text, so only this spelling of the zero address, or an empty
    // string, counts as unread.
    return mac.isEmpty() || mac == unreadMac();
}
