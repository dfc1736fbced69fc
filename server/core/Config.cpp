#include "Config.h"

#include "CallOnce.h"
#include "ConfigDefaults.h"
#include "Log.h"
#include "platform/DataProtection.h"

#include <QFile>
#include <QMutexLocker>
#include <QSettings>

#include <memory>

namespace {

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

void logError(const QString& text)
{
    Log::instance()->error(text);
}

// The text after "key=" in [group] of a hand-written INI file, read as QSettings reads
// bytes (Latin-1); empty when the line is not found or holds quotes or escapes.
QString rawIniText(const QString& path, const QString& group, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QString section = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == section;
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || equals <= 0 || line.left(equals).trimmed() != key)
            continue;
        const QString text = line.mid(equals + 1).trimmed();
        if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\\')))
            return QString();
        return text;
    }
    return QString();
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
    loadGroup(QStringLiteral("zuv"), ConfigDefaults::zuv(), zuvValues, zuvKeys);
    loadGroup(QStringLiteral("balanca"), ConfigDefaults::balanca(), balancaValues, balancaKeys);
    loadGroup(QStringLiteral("database"), ConfigDefaults::database(), databaseValues, databaseKeys);
    loadGroup(QStringLiteral("custom_display"), ConfigDefaults::customDisplay(),
              customDisplayValues, customDisplayKeys);
    loadGroup(QStringLiteral("sistema"), ConfigDefaults::sistema(), sistemaValues, sistemaKeys);
    if (!flush())
        logError(QStringLiteral("config.ini não pode ser gravado: as chaves que faltam não "
                                "foram completadas"));
}

Config::~Config()
{
    delete settings; // writes what is still pending
}

void Config::loadGroup(const QString& name, const ConfigDefaults::Defaults& defaults,
                       QMap<QString, QString>& values, QStringList& keys)
{
    for (const auto& entry : defaults)
        keys.append(entry.first);
    settings->beginGroup(name);
    for (const auto& entry : defaults) {
        QString text = storedText(name, entry.first, entry.second);
        if (isPasswordKey(name, entry.first))
            text = plainPassword(name, text);
        values.insert(entry.first, text);
    }
    settings->endGroup();
    for (const auto& key : keys) {
        // A password that does not decrypt here stays in config.ini as it is: the right key
        // may come back.
        if (isPasswordKey(name, key) && unreadablePasswords.contains(name))
            continue;
        store(name, key, values.value(key));
    }
}

// Reads a key of the current group. An unquoted comma makes Qt's INI reader split the
// value into a list; the text is then taken whole from the file.
QString Config::storedText(const QString& group, const QString& key, const QString& fallback)
{
    const QVariant stored = settings->value(key, fallback);
    if (stored.type() != QVariant::StringList)
        return stored.toString();
    const QString raw = rawIniText(settings->fileName(), group, key);
    return raw.isEmpty() ? stored.toStringList().join(QStringLiteral(", ")) : raw;
}

QString Config::plainPassword(const QString& group, const QString& stored)
{
    // A value without the marker was written by hand: it is plain text.
    if (!DataProtection::isProtected(stored))
        return stored;
    QString plain;
    if (DataProtection::unprotect(stored, &plain))
        return plain;
    unreadablePasswords.append(group);
    logError(QStringLiteral("Senha protegida de [%1] não pode ser lida com a chave de proteção "
                            "atual (%2): mantida em config.ini e não usada")
                 .arg(group, DataProtection::keyFilePath()));
    return QString();
}

bool Config::store(const QString& group, const QString& key, const QString& value)
{
    QString text = value;
    if (isPasswordKey(group, key) && !text.isEmpty()) {
        text = DataProtection::protect(value);
        if (text.isEmpty()) {
            // Never put a password into config.ini in the clear; keep what the file holds.
            logError(QStringLiteral("Senha de [%1] não gravada: sem chave de proteção em %2")
                         .arg(group, DataProtection::keyFilePath()));
            return false;
        }
    }
    settings->beginGroup(group);
    settings->setValue(key, text);
    settings->endGroup();
    return true;
}

// Stores the value and writes config.ini at once; on failure the former value is put back,
// so that no later write brings in what was reported as not saved.
bool Config::writeThrough(const QString& group, const QString& key, const QString& value)
{
    const QString path = group + QLatin1Char('/') + key;
    const QVariant before = settings->value(path);
    if (!store(group, key, value))
        return false;
    if (flush())
        return true;
    if (before.isValid())
        settings->setValue(path, before);
    else
        settings->remove(path);
    logError(QStringLiteral("config.ini não pode ser gravado: [%1] %2 não salvo").arg(group, key));
    return false;
}

// Writes what is pending; false when config.ini could not be written. A failed settings
// object keeps its error for good, so it is replaced by a fresh one on the same file.
bool Config::flush()
{
    settings->sync();
    if (settings->status() == QSettings::NoError)
        return true;
    const QString file = settings->fileName();
    delete settings;
    settings = new QSettings(file, QSettings::IniFormat);
    return false;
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
    // The page shows such a password empty: saving the page unchanged keeps it.
    if (value.isEmpty() && isPasswordKey(group, key) && unreadablePasswords.contains(group))
        return true;
    if (!writeThrough(group, key, value))
        return false;
    if (isPasswordKey(group, key))
        unreadablePasswords.removeAll(group);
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
