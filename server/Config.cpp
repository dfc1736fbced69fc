#include "Config.h"

#include "CallOnce.h"
#include "DataProtection.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSettings>

#include <memory>

namespace {

using Defaults = QList<QPair<QString, QString>>;

std::unique_ptr<Config>& ownedInstance()
{
    static std::unique_ptr<Config> store;
    return store;
}

QAtomicInt instanceFlag;

const QString passwordKey = QStringLiteral("senha");

bool isPasswordKey(const QString& group, const QString& key)
{
    return key == passwordKey &&
           (group == QLatin1String("zuv") || group == QLatin1String("database"));
}

const Defaults& zuvDefaults()
{
    static const Defaults defaults = {
        {"ip_servidor", "127.0.0.1"},
        {"ip_zuv", "0.0.0.0"},
        {"gateway", "192.168.1.1"},
        {"netmask", "255.255.255.0"},
        {"pub_linha1", ""},
        {"pub_linha2", ""},
        {"pub_linha3", ""},
        {"pub_linha4", ""},
        {"pub_linha5", ""},
        {"pub_linha6", ""},
        {"pub_linha7", ""},
        {"pub_linha8", ""},
        {"tempo_exibicao", "5"},
        {"contraste", "50"},
        {"quieto", "1"},
        {"interface", "0"},
        {"ssid", ""},
        {"seguranca", ""},
        {"senha", ""},
    };
    return defaults;
}

const Defaults& balancaDefaults()
{
    static const Defaults defaults = {
        {"bandeira", "2"},
        {"formato_balanca", "BCCCCCCKKKKKD"},
        {"custom_exibir_balanca", "true"},
        {"custom_balanca1", "[nome]"},
        {"custom_balanca2", "[preco_balanca]"},
        {"custom_balanca3", ""},
        {"custom_balanca4", ""},
    };
    return defaults;
}

const Defaults& databaseDefaults()
{
    static const Defaults defaults = {
        {"modo_db", "interno"},
        {"tipo", "SQLITE"},
        {"login", ""},
        {"senha", ""},
        {"endereco", "127.0.0.1"},
        {"porta", "6000"},
        {"nome_tabela_produto", "produto"},
        {"nome_id", "id"},
        {"nome_codigo", "codigo"},
        {"nome_descricao", "descricao"},
        {"nome_preco_varejo", "preco_varejo"},
        {"nome_preco_atacado", "preco_atacado"},
        {"nome_preco_balanca", "preco_balanca"},
        {"nome_pesoqtd", "pesoqtd"},
        {"nome_ncm", "ncm"},
        {"nome_origem", "origem"},
        {"nome_tabela_ibptax", "ibptax"},
        {"nome_ibptax_codigo", "codigo"},
        {"nome_ibptax_aliqnac", "aliqnac"},
        {"nome_ibptax_aliqimp", "aliqimp"},
    };
    return defaults;
}

const Defaults& customDisplayDefaults()
{
    static const Defaults defaults = {
        {"custom_linha1", "[nome]"},         {"custom_linha2", "[preco_atacado]"},
        {"custom_linha3", "[preco_varejo]"}, {"custom_linha4", ""},
        {"custom_exibir_sem_valor", "true"},
    };
    return defaults;
}

const Defaults& sistemaDefaults()
{
    static const Defaults defaults = {
        {"exclusao_automatica", "1"},
        {"importacao_automatica", "0"},
        {"importacao_automatica_dir", "c:/import/import.csv"},
        {"importacao_automatica_intervalo", "3600"},
    };
    return defaults;
}

} // namespace

Config* Config::instance()
{
    callOnce(&Config::createInstance, instanceFlag);
    return ownedInstance().get();
}

void Config::createInstance()
{
    auto* store = new Config();
    if (ownedInstance().get() != store)
        ownedInstance().reset(store);
}

Config::Config(QObject* parent)
    : QObject(parent), settings(new QSettings(QStringLiteral("config.ini"), QSettings::IniFormat))
{
    loadGroup(QStringLiteral("zuv"), zuvDefaults(), zuvValues, zuvKeys);
    loadGroup(QStringLiteral("balanca"), balancaDefaults(), balancaValues, balancaKeys);
    loadGroup(QStringLiteral("database"), databaseDefaults(), databaseValues, databaseKeys);
    loadGroup(QStringLiteral("custom_display"), customDisplayDefaults(), customDisplayValues,
              customDisplayKeys);
    loadGroup(QStringLiteral("sistema"), sistemaDefaults(), sistemaValues, sistemaKeys);
}

Config::~Config()
{
    delete settings; // writes what is still pending
}

void Config::loadGroup(const QString& name, const Defaults& defaults,
                       QMap<QString, QString>& values, QStringList& keys)
{
    for (const auto& entry : defaults)
        keys.append(entry.first);
    settings->beginGroup(name);
    for (const auto& entry : defaults) {
        QString text = settings->value(entry.first, entry.second).toString();
        QString plain;
        // A value that does not decrypt here was written by hand: it is plain text.
        if (isPasswordKey(name, entry.first) && DataProtection::unprotect(text, &plain))
            text = plain;
        values.insert(entry.first, text);
    }
    settings->endGroup();
    for (const auto& key : keys)
        store(name, key, values.value(key));
}

void Config::store(const QString& group, const QString& key, const QString& value)
{
    QString text = value;
    if (isPasswordKey(group, key) && !text.isEmpty()) {
        text = DataProtection::protect(value);
        if (text.isEmpty()) {
            // Never put a password into config.ini in the clear; keep what the file holds.
            qWarning("Config: no protection key available, password of [%s] not stored",
                     qPrintable(group));
            return;
        }
    }
    settings->beginGroup(group);
    settings->setValue(key, text);
    settings->endGroup();
}

QString Config::value(QMap<QString, QString>& values, const QString& key)
{
    QMutexLocker lock(&mutex);
    auto it = values.find(key);
    if (it == values.end())
        it = values.insert(key, QString());
    return *it;
}

bool Config::setValue(const QString& group, const QStringList& keys, QMap<QString, QString>& values,
                      const QString& key, const QString& value)
{
    QMutexLocker lock(&mutex);
    if (!keys.contains(key, Qt::CaseSensitive))
        return false;
    store(group, key, value);
    values.insert(key, value);
    return true;
}

QString Config::zuv(const QString& key)
{
    return value(zuvValues, key);
}

bool Config::setZuv(const QString& key, const QString& value)
{
    return setValue(QStringLiteral("zuv"), zuvKeys, zuvValues, key, value);
}

QString Config::balanca(const QString& key)
{
    return value(balancaValues, key);
}

bool Config::setBalanca(const QString& key, const QString& value)
{
    return setValue(QStringLiteral("balanca"), balancaKeys, balancaValues, key, value);
}

QString Config::database(const QString& key)
{
    return value(databaseValues, key);
}

bool Config::setDatabase(const QString& key, const QString& value)
{
    return setValue(QStringLiteral("database"), databaseKeys, databaseValues, key, value);
}

QString Config::custom_display(const QString& key)
{
    return value(customDisplayValues, key);
}

bool Config::setCustomDisplay(const QString& key, const QString& value)
{
    return setValue(QStringLiteral("custom_display"), customDisplayKeys, customDisplayValues, key,
                    value);
}

QString Config::sistema(const QString& key)
{
    return value(sistemaValues, key);
}

bool Config::setSistema(const QString& key, const QString& value)
{
    return setValue(QStringLiteral("sistema"), sistemaKeys, sistemaValues, key, value);
}

QString Config::versao()
{
    return QStringLiteral("v%1").arg(QStringLiteral(" 01.01.00"));
}
