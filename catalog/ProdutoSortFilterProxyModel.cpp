#include "ProdutoSortFilterProxyModel.h"

#include "ProdutoModel.h"

ProdutoSortFilterProxyModel::ProdutoSortFilterProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
}

void ProdutoSortFilterProxyModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    QSortFilterProxyModel::sort(column, order);
}

bool ProdutoSortFilterProxyModel::filterAcceptsRow(int source_row,
                                                   const QModelIndex& source_parent) const
{
    if (m_filterText.isEmpty()) {
        return true;
    }
    QString text;
    if (const auto* produtos = qobject_cast<const ProdutoModel*>(sourceModel())) {
        // Straight from the record: no index or variant per row.
        text = produtos->cellText(source_row, m_sortColumn);
    } else if (sourceModel()) {
        text = sourceModel()->index(source_row, m_sortColumn, source_parent).data().toString();
    }
    return text.contains(m_filterText, filterCaseSensitivity());
}

int ProdutoSortFilterProxyModel::sortColumn() const
{
    return m_sortColumn;
}

void ProdutoSortFilterProxyModel::setSortColumn(int column)
{
    m_sortColumn = column;
}

void ProdutoSortFilterProxyModel::setFilterFixedString(const QString& pattern)
{
    m_filterText = pattern;
    invalidate();
    // Keeps the base's pattern in step; the rows already match it, so nothing moves.
    QSortFilterProxyModel::setFilterFixedString(pattern);
}
