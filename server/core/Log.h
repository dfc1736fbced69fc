#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

// The program's one logging facade. Each message goes to the log kit (file and stderr,
// Info and above) and, always, as a short screen line into logLines and out via newLog.
// Safe to call from any thread; newLog is emitted on the caller's thread.
class Log : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList logLines READ logLines)

public:
    // Only the newest lines are kept: a server runs for months.
    static constexpr int maxLogLines = 1000;

    static Log* instance();
    static void createInstance();

    explicit Log(QObject* parent = nullptr);
    ~Log() override;

    QStringList logLines() const;

signals:
    void newLog(QString text);

public slots:
    void info(const QString& in);
    void trace(const QString& in);
    void debug(const QString& in);
    void warn(const QString& in);
    void error(const QString& in);
    void fatal(const QString& in);
    void setDestination(const QString& path);

private:
    void write(int level, const QString& in);
    // Info, Warn and Error lines carry the date and time; the others do not.
    static QString screenLine(int level, const QString& in);

    QStringList lines;
    mutable QMutex mutex;
};
