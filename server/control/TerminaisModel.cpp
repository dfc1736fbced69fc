/*
 * Presents the terminals announced by the controller as a flat Qt list. Connect and disconnect
 * signals both end in update, which replaces a matching row or appends one, while a removal by the
 * user goes the other way, from the row to a signal. Rows hold the controller's own pointers, so a
 * record must outlive its row.
 */
#include "TerminaisModel.h"

#include "Terminal.h"
#include "ZuvController.h"

#include <QMutexLocker>

TerminaisModel::TerminaisModel(ZuvController* zuvController, QObject* parent)
    : QAbstractListModel(parent)
{
    connect(zuvController, &ZuvController::terminalConectado, this,
            &TerminaisModel::terminalConectado);
    connect(zuvController, &ZuvController::terminalDesconectado, this,
            &TerminaisModel::terminalDesconectado);
    connect(zuvController, &ZuvController::terminaisChanged, this,
            &TerminaisModel::terminaisChanged);
}

TerminaisModel::~TerminaisModel() = default;

int TerminaisModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, or views would nest each row in itself.
    return parent.isValid() ? 0 : terminais.size();
}

QVariant TerminaisModel::data(const QModelIndex& index, int role) const
{
    if (index.row() < 0 || index.row() >= terminais.size())
        return QVariant();
    const Terminal* terminal = terminais.at(index.row());
    if (role == Qt::DisplayRole)
        return QStringLiteral("%1:%2    MAC: %3").arg(terminal->ip, terminal->port, terminal->mac);
    if (role == Qt::UserRole)
        return terminal->toJson();
    return QVariant();
}

void TerminaisModel::terminalConectado(Terminal* terminal)
{
    update(terminal);
}

void TerminaisModel::terminalDesconectado(Terminal* terminal)
{
    update(terminal);
}

void TerminaisModel::terminaisChanged()
{
    emit terminalPageWanted();
}

// Removes the first row with this IP and then announces it; an unknown IP emits nothing. The mutex
// is still held during the signals and is not recursive, so a directly connected receiver must not
// call back into update or this slot.
void TerminaisModel::removerTerminalDaLista(QString ip)
{
    QMutexLocker lock(&mutex);
    for (int row = 0; row < terminais.size(); ++row) {
        if (terminais.at(row)->ip != ip)
            continue;
        // Views need the begin and end calls around the change to keep their indexes valid.
        beginRemoveRows(QModelIndex(), row, row);
        terminais.removeAt(row);
        endRemoveRows();
        emit terminalRemovidoPeloUsuario(ip);
        return;
    }
}

void TerminaisModel::update(Terminal* terminal)
{
    if (!terminal)
        return;
    QMutexLocker lock(&mutex);
    // Unread MACs do not tell terminals apart, so such a record is matched by IP instead.
    const bool byIp = terminal->macUnread();
    for (int row = 0; row < terminais.size(); ++row) {
        const Terminal* known = terminais.at(row);
        if (byIp ? known->ip != terminal->ip : known->mac != terminal->mac)
            continue;
        terminais[row] = terminal;
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed);
        return;
    }
    // No row matched: with 3 rows the new one becomes row 3, at the end.
    const int row = terminais.size();
    beginInsertRows(QModelIndex(), row, row);
    terminais.append(terminal);
    endInsertRows();
}
