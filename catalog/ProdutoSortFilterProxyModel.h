#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// Keeps the rows whose text in one column contains the filter text (ignoring case) and
// sorts. The filter column is the one the hub sets; sorting by another column leaves it,
// so the rows shown always match what the filter box says.
class ProdutoSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ProdutoSortFilterProxyModel(QObject* parent = nullptr);

    // The description's whole text as its tooltip: a narrow column elides it.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

public slots:
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;
    // The filter column.
    int sortColumn() const;
    void setSortColumn(int column);

    // Hides the base class's slot of the same name: the base re-filters row by row and
    // tells an attached view of every removed range, which takes many seconds on a large
    // catalogue; this one re-filters with one invalidation. Same result.
    void setFilterFixedString(const QString& pattern);

protected:
    // Prices, weight, NCM and origin order by their value; the other columns by text.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool textLessThan(const QString& left, const QString& right) const;
    QString textAt(int sourceRow, int column, const QModelIndex& parent) const;

    int m_sortColumn = 0;
    QString m_filterText;
};
