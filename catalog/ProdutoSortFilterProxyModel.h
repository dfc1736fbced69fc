#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// Keeps the rows whose text in one column contains the filter text (ignoring case) and
// sorts. The column is shared: sorting by a column makes it the filter column too.
class ProdutoSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ProdutoSortFilterProxyModel(QObject* parent = nullptr);

public slots:
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;
    int sortColumn() const;
    void setSortColumn(int column);

    // Hides the base class's slot of the same name: the base re-filters row by row and
    // tells an attached view of every removed range, which takes many seconds on a large
    // catalogue; this one re-filters with one invalidation. Same result.
    void setFilterFixedString(const QString& pattern);

private:
    int m_sortColumn = 0;
    QString m_filterText;
};
