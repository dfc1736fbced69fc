#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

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
    void loadGroup(const QString& name, const QList<QPair<QString, QString>>& defaults,
                   QMap<QString, QString>& values, QStringList& keys);
    QString storedText(const QString& group, const QString& key, const QString& fallback);
    QString plainPassword(const QString& group, const QString& stored);
    QString value(QMap<QString, QString>& values, const QString& key);
    bool setValue(const QString& group, const QStringList& keys, QMap<QString, QString>& values,
                  const QString& key, const QString& value);
    bool store(const QString& group, const QString& key, const QString& value);
    bool writeThrough(const QString& group, const QString& key, const QString& value);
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
    // Groups whose stored password does not decrypt here: kept in config.ini as it is.
    QStringList unreadablePasswords;
    // Import jobs read on pool threads while a page writes on the GUI thread.
    QMutex mutex;
};
