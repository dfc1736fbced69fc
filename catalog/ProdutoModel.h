#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QMutex>
#include <QString>

class Produto;

// The product table behind the product page: one row per record, eight columns.
// A bulk delete searches the list on a pool thread, so every access takes the mutex.
// Every change is announced (rows inserted, removed, changed, a new list), on the model's
// own thread, so that the proxy and the views keep their selection on the right products.
class ProdutoModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        CodigoColumn = 0,
        DescricaoColumn,
        VarejoColumn,
        AtacadoColumn,
        PesoColumn,
        NcmColumn,
        OrigemColumn,
        IdColumn,
        ColumnCount
    };

    explicit ProdutoModel(QObject* parent = nullptr);
    ~ProdutoModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void clear();
    void addProduto(Produto* produto);
    void setList(const QList<Produto*>& list);
    void replaceProduto(Produto* produto);
    void removeProduto(int id);
    // From any thread; the rows leave the list on the model's own thread.
    void removeProdutos(QList<int> ids);

    // The display text of one cell, read straight from the record (the proxy's filter
    // and sort run this per row); empty for a row or column out of range.
    QString cellText(int row, int column) const;

signals:
    void updateProgress(int progress);

private:
    static QString textOf(const Produto* produto, int column);
    void clearLocked();
    // Takes the products with these ids (sorted) out in one layout change.
    void takeOut(const QList<int>& sortedIds);

    QList<Produto*> produtos;
    mutable QMutex mutex;
};
