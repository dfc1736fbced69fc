#include "Config.h"

#include "CallOnce.h"
#include "ConfigDefaults.h"
#include "ConfigFile.h"
#include "Log.h"
#include "SetAsideFile.h"
#include "platform/DataProtection.h"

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

// A name Qt's INI format keeps as it is (no escapes, no group separator).
bool plainName(const QString& name)
{
    return !name.contains(QLatin1Char('%')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char('/'));
}

const QString fileName = QStringLiteral("config.ini");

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

Config::Config(QObject* parent) : QObject(parent), settings(nullptr)
{
    const ConfigFile file(fileName);
    writable = keepOriginal(file);
    settings = new QSettings(fileName, QSettings::IniFormat);
    if (writable && file.readNothing())
        settings->clear(); // what Qt made of such a file is not carried on
    loadGroup(file, QStringLiteral("zuv"), ConfigDefaults::zuv(), zuvValues, zuvKeys);
    loadGroup(file, QStringLiteral("balanca"), ConfigDefaults::balanca(), balancaValues,
              balancaKeys);
    loadGroup(file, QStringLiteral("database"), ConfigDefaults::database(), databaseValues,
              databaseKeys);
    loadGroup(file, QStringLiteral("custom_display"), ConfigDefaults::customDisplay(),
              customDisplayValues, customDisplayKeys);
    loadGroup(file, QStringLiteral("sistema"), ConfigDefaults::sistema(), sistemaValues,
              sistemaKeys);
    carryUnknownKeys(file);
    if (!writable)
        return;
    storeAll();
    complete = flush();
    if (!complete)
        logError(QStringLiteral("config.ini não pode ser gravado: as chaves que faltam não "
                                "foram completadas"));
}

Config::~Config()
{
    delete settings; // writes what is still pending
}

// A config.ini that could not be read whole is kept beside itself before anything writes
// over it; false when it could not be kept.
bool Config::keepOriginal(const ConfigFile& file)
{
    if (file.readWhole())
        return true;
    const QString kept = SetAsideFile::keepCopy(fileName);
    if (kept.isEmpty()) {
        logError(QStringLiteral("config.ini não pôde ser lido por inteiro (%1) nem guardado: "
                                "não será gravado")
                     .arg(file.problem()));
        return false;
    }
    logError(QStringLiteral("config.ini não pôde ser lido por inteiro (%1): o original foi "
                            "guardado em %2")
                 .arg(file.problem(), kept));
    return true;
}

void Config::loadGroup(const ConfigFile& file, const QString& name,
                       const ConfigDefaults::Defaults& defaults, QMap<QString, QString>& values,
                       QStringList& keys)
{
    for (const auto& entry : defaults)
        keys.append(entry.first);
    for (const auto& entry : defaults) {
        const QString& key = entry.first;
        QString text = file.contains(name, key) ? file.value(name, key) : entry.second;
        if (isPasswordKey(name, key))
            text = plainPassword(name, text);
        values.insert(key, text);
    }
}

// Keys no group names are written back as they were read, so that Qt's own reading of a
// hand-written line (cut at a ';', quotes dropped) never reaches the file.
void Config::carryUnknownKeys(const ConfigFile& file)
{
    for (const QString& section : file.sections()) {
        if (!plainName(section))
            continue;
        const QStringList* known = keysOf(section);
        for (const QString& key : file.keys(section)) {
            if (!plainName(key) || (known && known->contains(key)))
                continue;
            const QString path = section.isEmpty() ? key : section + QLatin1Char('/') + key;
            carried.append({path, file.value(section, key)});
        }
    }
}

const QStringList* Config::keysOf(const QString& group) const
{
    if (group == QLatin1String("zuv"))
        return &zuvKeys;
    if (group == QLatin1String("balanca"))
        return &balancaKeys;
    if (group == QLatin1String("database"))
        return &databaseKeys;
    if (group == QLatin1String("custom_display"))
        return &customDisplayKeys;
    if (group == QLatin1String("sistema"))
        return &sistemaKeys;
    return nullptr;
}

QString Config::plainPassword(const QString& group, const QString& stored)
{
    // A value without the marker was written by hand: it is plain text.
    if (!DataProtection::isProtected(stored))
        return stored;
    QString plain;
    if (DataProtection::unprotect(stored, &plain))
        return plain;
    unreadablePasswords.insert(group, stored);
    logError(QStringLiteral("Senha protegida de [%1] não pode ser lida com a chave de proteção "
                            "atual (%2): mantida em config.ini e não usada")
                 .arg(group, DataProtection::keyFilePath()));
    return QString();
}

// Puts every value of the store into the settings object, each as it was read or set.
void Config::storeAll()
{
    storeGroup(QStringLiteral("zuv"), zuvKeys, zuvValues);
    storeGroup(QStringLiteral("balanca"), balancaKeys, balancaValues);
    storeGroup(QStringLiteral("database"), databaseKeys, databaseValues);
    storeGroup(QStringLiteral("custom_display"), customDisplayKeys, customDisplayValues);
    storeGroup(QStringLiteral("sistema"), sistemaKeys, sistemaValues);
    for (const auto& entry : carried)
        settings->setValue(entry.first, entry.second);
}

void Config::storeGroup(const QString& group, const QStringList& keys,
                        const QMap<QString, QString>& values)
{
    for (const auto& key : keys)
        storeKept(group, key, values);
}

// Puts the store's own value of the key into the settings object.
void Config::storeKept(const QString& group, const QString& key,
                       const QMap<QString, QString>& values)
{
    // A password that does not decrypt here stays in config.ini as it is: the right key may
    // come back.
    if (isPasswordKey(group, key) && unreadablePasswords.contains(group))
        settings->setValue(group + QLatin1Char('/') + key, unreadablePasswords.value(group));
    else
        store(group, key, values.value(key));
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

// Stores the value and writes config.ini at once. Until one write has gone through, every
// value goes with it, so that the file never takes what Qt alone made of it. On failure the
// store's former value is put back (settings objects on one file share what is pending), so
// that no later write brings in what was reported as not saved.
bool Config::writeThrough(const QString& group, const QString& key, const QString& value,
                          const QMap<QString, QString>& values)
{
    if (!writable) {
        logError(
            QStringLiteral("config.ini não pode ser gravado: [%1] %2 não salvo").arg(group, key));
        return false;
    }
    if (!complete)
        storeAll();
    if (!store(group, key, value))
        return false;
    if (flush()) {
        complete = true;
        return true;
    }
    storeKept(group, key, values);
    logError(QStringLiteral("config.ini não pode ser gravado: [%1] %2 não salvo").arg(group, key));
    return false;
}

// Writes what is pending; false when config.ini could not be written. A failed settings
// object keeps its error for good, so it is replaced by a fresh one on the same file.
bool Config::flush()
{
    settings->sync();
    const QSettings::Status status = settings->status();
    if (status == QSettings::NoError)
        return true;
    const QString file = settings->fileName();
    delete settings;
    settings = new QSettings(file, QSettings::IniFormat);
    if (status == QSettings::AccessError)
        return false;
    // A format error tells only what Qt's reading of the old file found (a byte-order mark,
    // a line it dropped); the write went through when the file now reads without one.
    settings->allKeys();
    return settings->status() == QSettings::NoError;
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
    if (!writeThrough(group, key, value, values))
        return false;
    if (isPasswordKey(group, key))
        unreadablePasswords.remove(group);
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
