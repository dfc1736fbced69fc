#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the GUI thread, so that a service stop
// or Ctrl+C ends the program the way the tray's "Fechar" does instead of killing it.
class TerminationSignal : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

signals:
    void requested();

private:
    void readPipe();

    QSocketNotifier* notifier = nullptr;
};
