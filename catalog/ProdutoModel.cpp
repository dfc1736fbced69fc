/*
 * Serves a list of Produto pointers as table rows and guards that list with one mutex. The readers
 * data() and cellText() lock, check the row and share textOf(). Row, reset and layout
 * notifications go out unlocked, and since the mutex is not recursive, a method holding it must
 * not call another one that locks. A bulk delete has two stages: removeProdutos() matches the ids
 * on the calling thread, then takeOut() drops the rows on the model's thread.
 */
#include "ProdutoModel.h"

#include "Produto.h"

#include <QMutexLocker>
#include <QThread>
#include <QVector>
#include <algorithm>

ProdutoModel::ProdutoModel(QObject* parent) : QAbstractTableModel(parent) {}

ProdutoModel::~ProdutoModel()
{
    // Nobody to tell any more.
    QMutexLocker lock(&mutex);
    clearLocked();
}

int ProdutoModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent counts as empty.
    if (parent.isValid()) {
        return 0;
    }
    QMutexLocker lock(&mutex);
    return produtos.size();
}

int ProdutoModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant ProdutoModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return QVariant();
    }
    const int column = index.column();
    if (role == Qt::TextAlignmentRole) {
        const bool right =
            column == VarejoColumn || column == AtacadoColumn || column == PesoColumn;
        return int(right ? Qt::AlignRight : Qt::AlignLeft);
    }
    if (role != Qt::DisplayRole) {
        return QVariant();
    }
    QMutexLocker lock(&mutex);
    // Checked under the lock, because the list may have shrunk since the index was made.
    if (index.row() < 0 || index.row() >= produtos.size()) {
        return QVariant();
    }
    const Produto* produto = produtos.at(index.row());
    // Returned as a number, not text, so the proxy's default comparison puts 9 before 10.
    if (column == IdColumn) {
        return produto->id;
    }
    if (column < 0 || column >= ColumnCount) {
        return QVariant();
    }
    return textOf(produto, column);
}

QVariant ProdutoModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QVariant();
    }
    switch (section) {
    case CodigoColumn:
        return QStringLiteral("Código");
    case DescricaoColumn:
        return QStringLiteral("Descrição");
    case VarejoColumn:
        return QStringLiteral("Preço varejo");
    case AtacadoColumn:
        return QStringLiteral("Preço atacado");
    case PesoColumn:
        return QStringLiteral("Peso");
    case NcmColumn:
        return QStringLiteral("NCM");
    case OrigemColumn:
        return QStringLiteral("Origem");
    case IdColumn:
        return QStringLiteral("ID");
    default:
        return QStringLiteral("NAO DEFINIDO");
    }
}

void ProdutoModel::clear()
{
    beginResetModel();
    {
        QMutexLocker lock(&mutex);
        clearLocked();
    }
    endResetModel();
}

// The caller must hold the mutex. The list is emptied in the same locked stretch, since qDeleteAll
// leaves dangling pointers behind.
void ProdutoModel::clearLocked()
{
    qDeleteAll(produtos);
    produtos.clear();
}

// The notifications go out without the lock: their receivers read the model.
void ProdutoModel::addProduto(Produto* produto)
{
    if (!produto) {
        return;
    }
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    {
        QMutexLocker lock(&mutex);
        produtos.append(produto);
    }
    endInsertRows();
}

void ProdutoModel::setList(const QList<Produto*>& list)
{
    beginResetModel();
    {
        QMutexLocker lock(&mutex);
        // The old products are deleted first, so the new list must not hold any pointer still in
        // the model.
        clearLocked();
        produtos = list;
    }
    endResetModel();
}

void ProdutoModel::replaceProduto(Produto* produto)
{
    if (!produto) {
        return;
    }
    // Matching rows are collected under the lock and announced after it, because a receiver of
    // dataChanged may call data(), which locks again. An unknown id announces nothing.
    QList<int> rows;
    {
        QMutexLocker lock(&mutex);
        for (int row = 0; row < produtos.size(); ++row) {
            if (produtos.at(row)->id == produto->id) {
                produtos[row] = produto;
                rows << row;
            }
        }
    }
    for (int row : qAsConst(rows)) {
        emit dataChanged(createIndex(row, 0), createIndex(row, ColumnCount - 1));
    }
}

void ProdutoModel::removeProduto(int id)
{
    // Runs from the end so that a removal does not shift the rows still to be checked.
    for (int row = rowCount() - 1; row >= 0; --row) {
        {
            QMutexLocker lock(&mutex);
            // The row count was read before this lock, so the row is checked again.
            if (row >= produtos.size() || produtos.at(row)->id != id) {
                continue;
            }
        }
        beginRemoveRows(QModelIndex(), row, row);
        {
            QMutexLocker lock(&mutex);
            produtos.removeAt(row);
        }
        endRemoveRows();
    }
}

void ProdutoModel::removeProdutos(QList<int> ids)
{
    // Sorts its own copy of the ids; both this search and takeOut() rely on binary search.
    std::sort(ids.begin(), ids.end());
    {
        QMutexLocker lock(&mutex);
        const int total = ids.size();
        int removed = 0;
        for (const Produto* produto : qAsConst(produtos)) {
            if (std::binary_search(ids.cbegin(), ids.cend(), produto->id)) {
                ++removed;
                // With 8 ids, the third match reports 37. An empty id list matches nothing, so the
                // division is not reached.
                emit updateProgress(removed * 100 / total);
            }
        }
    }
    // Views and the proxy are told on the model's thread only.
    if (QThread::currentThread() == thread()) {
        takeOut(ids);
    } else {
        // The lambda keeps its own copy of the sorted ids, and this call returns before the rows
        // have gone.
        QMetaObject::invokeMethod(
            this, [this, ids] { takeOut(ids); }, Qt::QueuedConnection);
    }
}

void ProdutoModel::takeOut(const QList<int>& sortedIds)
{
    // Maps each old row to its new one, or -1 if it goes: removing the middle of three rows gives
    // 0, -1, 1.
    QVector<int> newRows;
    {
        QMutexLocker lock(&mutex);
        newRows.reserve(produtos.size());
        int kept = 0;
        for (const Produto* produto : qAsConst(produtos)) {
            const bool goes = std::binary_search(sortedIds.cbegin(), sortedIds.cend(), produto->id);
            newRows << (goes ? -1 : kept++);
        }
        // No row matched, so views are spared a layout change.
        if (kept == produtos.size()) {
            return;
        }
    }
    // One layout change for the whole selection: row by row would make the proxy remap
    // every row once per removed product.
    emit layoutAboutToBeChanged();
    {
        QMutexLocker lock(&mutex);
        QList<Produto*> kept;
        kept.reserve(produtos.size());
        // Reuses row numbers from the first pass, so the list must not change between the two
        // locks.
        for (int row = 0; row < produtos.size(); ++row) {
            if (newRows.at(row) >= 0) {
                kept.append(produtos.at(row));
            }
        }
        produtos.swap(kept);
    }
    // These indexes still carry the old row numbers.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        const int row = index.row() < newRows.size() ? newRows.at(index.row()) : -1;
        // An index on a removed product becomes invalid, which drops it from selections; the
        // others follow their product to its new row.
        to << (row < 0 ? QModelIndex() : createIndex(row, index.column()));
    }
    // Has to precede layoutChanged, since receivers look up their persistent indexes on that
    // signal.
    changePersistentIndexList(from, to);
    emit layoutChanged();
}

QString ProdutoModel::cellText(int row, int column) const
{
    QMutexLocker lock(&mutex);
    if (row < 0 || row >= produtos.size()) {
        return QString();
    }
    return textOf(produtos.at(row), column);
}

// Takes no lock itself: callers hold the mutex and pass a non-null product.
QString ProdutoModel::textOf(const Produto* produto, int column)
{
    switch (column) {
    case CodigoColumn:
        return produto->codigo;
    case DescricaoColumn:
        return produto->descricao;
    case VarejoColumn:
        return produto->varejo;
    case AtacadoColumn:
        return produto->atacado;
    case PesoColumn:
        return produto->pesoqtd;
    case NcmColumn:
        return produto->ncm;
    case OrigemColumn:
        // A text that is not a number counts as national.
        return produto->origem.toInt() == 0 ? QStringLiteral("Nacional")
                                            : QStringLiteral("Importado");
    case IdColumn:
        return QString::number(produto->id);
    default:
        return QString();
    }
}
