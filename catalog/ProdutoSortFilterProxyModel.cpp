#include "ProdutoSortFilterProxyModel.h"

#include "ProdutoModel.h"

#include <limits>

namespace {

// A shown price or weight ("1.234,56") as a number; an empty or broken text sorts first.
double amountOf(const QString& shown)
{
    QString text = shown.trimmed();
    text.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : -std::numeric_limits<double>::infinity();
}

double ncmOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : -std::numeric_limits<double>::infinity();
}

// National (origin 0) before imported.
double origemOf(const QString& text)
{
    return text == QLatin1String("Nacional") ? 0 : 1;
}

} // namespace

ProdutoSortFilterProxyModel::ProdutoSortFilterProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
}

QVariant ProdutoSortFilterProxyModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::ToolTipRole && index.column() == ProdutoModel::DescricaoColumn)
        return QSortFilterProxyModel::data(index, Qt::DisplayRole);
    return QSortFilterProxyModel::data(index, role);
}

void ProdutoSortFilterProxyModel::sort(int column, Qt::SortOrder order)
{
    // The filter column stays what the hub set.
    QSortFilterProxyModel::sort(column, order);
}

bool ProdutoSortFilterProxyModel::filterAcceptsRow(int source_row,
                                                   const QModelIndex& source_parent) const
{
    if (m_filterText.isEmpty()) {
        return true;
    }
    return textAt(source_row, m_sortColumn, source_parent)
        .contains(m_filterText, filterCaseSensitivity());
}

bool ProdutoSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const int column = left.column();
    double (*valueOf)(const QString&) = nullptr;
    switch (column) {
    case ProdutoModel::VarejoColumn:
    case ProdutoModel::AtacadoColumn:
    case ProdutoModel::PesoColumn:
        valueOf = amountOf;
        break;
    case ProdutoModel::NcmColumn:
        valueOf = ncmOf;
        break;
    case ProdutoModel::OrigemColumn:
        valueOf = origemOf;
        break;
    case ProdutoModel::CodigoColumn:
    case ProdutoModel::DescricaoColumn:
        return textLessThan(textAt(left.row(), column, left.parent()),
                            textAt(right.row(), column, right.parent()));
    default:
        return QSortFilterProxyModel::lessThan(left, right);
    }
    return valueOf(textAt(left.row(), column, left.parent())) <
           valueOf(textAt(right.row(), column, right.parent()));
}

// The base's order for texts, without a variant per comparison: a sort of a large list
// makes millions of them.
bool ProdutoSortFilterProxyModel::textLessThan(const QString& left, const QString& right) const
{
    if (isSortLocaleAware())
        return QString::localeAwareCompare(left, right) < 0;
    return QString::compare(left, right, sortCaseSensitivity()) < 0;
}

QString ProdutoSortFilterProxyModel::textAt(int sourceRow, int column,
                                            const QModelIndex& parent) const
{
    // Straight from the record: no index or variant per row.
    if (const auto* produtos = qobject_cast<const ProdutoModel*>(sourceModel()))
        return produtos->cellText(sourceRow, column);
    if (sourceModel())
        return sourceModel()->index(sourceRow, column, parent).data().toString();
    return QString();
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
