/*
 * Keeps the settings of config.ini in memory, one map and one key list for each group, behind a
 * single shared instance. The constructor loads each group over its defaults and writes the result
 * back. Later reads come from the maps, while a write goes to QSettings and the map together under
 * one mutex. Passwords are plain text in the maps and pass through DataProtection on their way to
 * and from the file.
 */
#include "Config.h"

#include "CallOnce.h"
#include "ConfigDefaults.h"
#include "DataProtection.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSettings>

#include <memory>

namespace {

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other files. It owns the instance, which is deleted at program exit.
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

} // namespace

// callOnce guards the creation with instanceFlag, so later calls only fetch the pointer. The
// caller must not delete it.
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
    loadGroup(QStringLiteral("zuv"), ConfigDefaults::zuv(), zuvValues, zuvKeys);
    loadGroup(QStringLiteral("balanca"), ConfigDefaults::balanca(), balancaValues, balancaKeys);
    loadGroup(QStringLiteral("database"), ConfigDefaults::database(), databaseValues, databaseKeys);
    loadGroup(QStringLiteral("custom_display"), ConfigDefaults::customDisplay(),
              customDisplayValues, customDisplayKeys);
    loadGroup(QStringLiteral("sistema"), ConfigDefaults::sistema(), sistemaValues, sistemaKeys);
}

Config::~Config()
{
    delete settings; // writes what is still pending
}

// Fills values and keys for one group. Only keys listed in defaults are loaded; other entries in
// the file are neither read nor removed. Takes no lock, since it runs only from the constructor.
void Config::loadGroup(const QString& name, const ConfigDefaults::Defaults& defaults,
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
    // The group must be closed before store opens it again, because QSettings nests groups and
    // would otherwise write under name/name.
    settings->endGroup();
    // Writing everything back puts missing defaults into the file and replaces a hand-written
    // password with its protected form.
    for (const auto& key : keys)
        store(name, key, values.value(key));
}

// Takes no lock itself: setValue calls it with the mutex held, and loadGroup during construction.
// An empty password is stored as it is, without protection.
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

// Reading needs the lock too, because an unknown key is inserted with an empty value. That does
// not make the key writable, since setValue checks the key list and not the map.
QString Config::value(QMap<QString, QString>& values, const QString& key)
{
    QMutexLocker lock(&mutex);
    auto it = values.find(key);
    if (it == values.end())
        it = values.insert(key, QString());
    return *it;
}

// Returns false, changing nothing, for a key outside the group's defaults; the comparison is
// case-sensitive. The group name must belong to the same group as the keys and values passed with
// it.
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

// The argument starts with a space, so the result is "v 01.01.00".
QString Config::versao()
{
    return QStringLiteral("v%1").arg(QStringLiteral(" 01.01.00"));
}
