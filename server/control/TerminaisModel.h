#pragma once

#include "Terminal.h"

#include <QAbstractListModel>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVariant>

class ZuvController;

// One row per terminal seen since start, connected or not. Rows are matched by
// MAC, or by IP while the MAC is unread; the records belong to the controller.
// Every change of the controller's list asks for the terminal page; the interface,
// which knows its pages, answers it.
class TerminaisModel : public QAbstractListModel
{
    Q_OBJECT
public:
    TerminaisModel(ZuvController* zuvController, QObject* parent = nullptr);
    ~TerminaisModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    void terminalRemovidoPeloUsuario(QString ip);
    void terminalPageWanted();

public slots:
    void terminalConectado(Terminal* terminal);
    void terminalDesconectado(Terminal* terminal);
    void terminaisChanged();
    void removerTerminalDaLista(QString ip);

private slots:
    void update(Terminal* terminal);

private:
    QList<Terminal*> terminais;
    QMutex mutex;
};
