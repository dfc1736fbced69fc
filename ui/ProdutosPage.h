/*
 * Declares the catalogue page, whose slots turn table clicks, selection changes and catalogue
 * changes into calls on the hub, the filter bar and the table.
 */
#pragma once

#include "CustomWidget.h"

#include <QModelIndex>

class ProdutoSortFilterProxyModel;
class ProdutosFilter;
class QTableView;
class ViewController;

// The catalogue table with its command bar.
class ProdutosPage : public CustomWidget
{
    Q_OBJECT

public:
    ProdutosPage(ViewController* viewController, QWidget* parent = nullptr);
    ~ProdutosPage() override;

public slots:
    void doubleClicked(QModelIndex index);
    void toggleDeleteSelectedButton();
    void deleteSelected();
    void keepIdColumnHidden();

private:
    void buildTable();

    ViewController* viewController;
    // Stays null, like table, when the page gets no hub.
    ProdutoSortFilterProxyModel* proxyModel = nullptr;
    ProdutosFilter* filter;
    QTableView* table = nullptr;
};
