#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

// The server's record of one price-check terminal. Plain data: it checks nothing.
class Terminal : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ip MEMBER ip WRITE setIp NOTIFY ipChanged)
    Q_PROPERTY(QString port MEMBER port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString versao MEMBER versao WRITE setVersao NOTIFY versaoChanged)
    Q_PROPERTY(QString versaoFirmware MEMBER versao_firmware WRITE setVersaoFirmware NOTIFY
                   versaoFirmwareChanged)
    Q_PROPERTY(QString mac MEMBER mac WRITE setMac NOTIFY macChanged)

public:
    explicit Terminal(QObject* parent = nullptr);
    // A record without parent, filled from the JSON form of toJson().
    explicit Terminal(const QJsonObject& json);
    ~Terminal() override;

    QString ip;
    QString port;
    QString mac;
    QString versao;
    QString versao_firmware;
    QDateTime ultima_consulta;
    QString ultimo_codigo_consultado;
    QDateTime ultima_conexao;
    QDateTime ultima_desconexao;
    bool desconectado = false;

    QJsonObject toJson() const;
    // A record without parent holding the same fields (the JSON form keeps dates to the second
    // only).
    std::unique_ptr<Terminal> copy() const;
    // What is stored for a MAC that could not be read; many terminals share it.
    static QString unreadMac();
    // Such records are told apart by IP.
    bool macUnread() const;

    // The writers only assign: nothing in the program listens to the change signals.
    void setIp(const QString& value) { ip = value; }
    void setPort(const QString& value) { port = value; }
    void setVersao(const QString& value) { versao = value; }
    void setVersaoFirmware(const QString& value) { versao_firmware = value; }
    void setMac(const QString& value) { mac = value; }

signals:
    void ipChanged();
    void portChanged();
    void versaoChanged();
    void versaoFirmwareChanged();
    void macChanged();
};
