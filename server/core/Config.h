#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class ConfigFile;
class QSettings;

// The program's one store of settings, kept as texts in config.ini (current directory)
// in the groups zuv, balanca, database, custom_display and sistema. Every user reaches
// it through Config::instance(). Safe to read and write from any thread.
class Config : public QObject
{
    Q_OBJECT

public:
    static Config* instance();
    static void createInstance();

    // Loads all groups from config.ini and writes every missing key back with its default.
    explicit Config(QObject* parent = nullptr);
    ~Config() override;

public slots:
    QString zuv(const QString& key);
    // Each setter returns false when the value did not reach config.ini; the store then
    // keeps its former value and the log tells why.
    bool setZuv(const QString& key, const QString& value);
    QString balanca(const QString& key);
    bool setBalanca(const QString& key, const QString& value);
    QString database(const QString& key);
    bool setDatabase(const QString& key, const QString& value);
    QString custom_display(const QString& key);
    bool setCustomDisplay(const QString& key, const QString& value);
    QString sistema(const QString& key);
    bool setSistema(const QString& key, const QString& value);
    QString versao();

private:
    bool keepOriginal(const ConfigFile& file);
    void loadGroup(const ConfigFile& file, const QString& name,
                   const QList<QPair<QString, QString>>& defaults, QMap<QString, QString>& values,
                   QStringList& keys);
    void carryUnknownKeys(const ConfigFile& file);
    const QStringList* keysOf(const QString& group) const;
    QString plainPassword(const QString& group, const QString& stored);
    QString value(QMap<QString, QString>& values, const QString& key);
    bool setValue(const QString& group, const QStringList& keys, QMap<QString, QString>& values,
                  const QString& key, const QString& value);
    void storeAll();
    void storeGroup(const QString& group, const QStringList& keys,
                    const QMap<QString, QString>& values);
    bool store(const QString& group, const QString& key, const QString& value);
    void storeKept(const QString& group, const QString& key, const QMap<QString, QString>& values);
    bool writeThrough(const QString& group, const QString& key, const QString& value,
                      const QMap<QString, QString>& values);
    bool flush();

    QSettings* settings;
    QMap<QString, QString> zuvValues;
    QStringList zuvKeys;
    QMap<QString, QString> balancaValues;
    QStringList balancaKeys;
    QMap<QString, QString> databaseValues;
    QStringList databaseKeys;
    QMap<QString, QString> customDisplayValues;
    QStringList customDisplayKeys;
    QMap<QString, QString> sistemaValues;
    QStringList sistemaKeys;
    // Group -> stored password that does not decrypt here: kept in config.ini as it is.
    QMap<QString, QString> unreadablePasswords;
    // Keys no group names, as read at start ("section/key" or "key"), written back so.
    QList<QPair<QString, QString>> carried;
    // False when a config.ini that could not be read whole could not be kept either:
    // nothing may then write over it.
    bool writable = true;
    // The file holds every value of the store: true after the first write that went through.
    bool complete = false;
    // Import jobs read on pool threads while a page writes on the GUI thread.
    QMutex mutex;
};
