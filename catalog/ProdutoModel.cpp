#include "ProdutoModel.h"

#include "Produto.h"

#include <QMutexLocker>
#include <algorithm>

ProdutoModel::ProdutoModel(QObject* parent) : QAbstractTableModel(parent) {}

ProdutoModel::~ProdutoModel()
{
    clear();
}

int ProdutoModel::rowCount(const QModelIndex& parent) const
{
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
    if (index.row() < 0 || index.row() >= produtos.size()) {
        return QVariant();
    }
    const Produto* produto = produtos.at(index.row());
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
    QMutexLocker lock(&mutex);
    clearLocked();
}

void ProdutoModel::clearLocked()
{
    qDeleteAll(produtos);
    produtos.clear();
}

void ProdutoModel::addProduto(Produto* produto)
{
    if (!produto) {
        return;
    }
    QMutexLocker lock(&mutex);
    produtos.append(produto);
}

void ProdutoModel::setList(const QList<Produto*>& list)
{
    QMutexLocker lock(&mutex);
    clearLocked();
    produtos = list;
}

void ProdutoModel::replaceProduto(Produto* produto)
{
    if (!produto) {
        return;
    }
    QMutexLocker lock(&mutex);
    for (Produto*& entry : produtos) {
        if (entry->id == produto->id) {
            entry = produto;
        }
    }
}

void ProdutoModel::removeProduto(int id)
{
    QMutexLocker lock(&mutex);
    produtos.erase(std::remove_if(produtos.begin(), produtos.end(),
                                  [id](const Produto* p) { return p->id == id; }),
                   produtos.end());
}

void ProdutoModel::removeProdutos(QList<int> ids)
{
    QMutexLocker lock(&mutex);
    std::sort(ids.begin(), ids.end());
    const int total = ids.size();
    int removed = 0;
    QList<Produto*> kept;
    kept.reserve(produtos.size());
    for (Produto* produto : qAsConst(produtos)) {
        if (std::binary_search(ids.cbegin(), ids.cend(), produto->id)) {
            ++removed;
            emit updateProgress(removed * 100 / total);
        } else {
            kept.append(produto);
        }
    }
    produtos.swap(kept);
}

QString ProdutoModel::cellText(int row, int column) const
{
    QMutexLocker lock(&mutex);
    if (row < 0 || row >= produtos.size()) {
        return QString();
    }
    return textOf(produtos.at(row), column);
}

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
