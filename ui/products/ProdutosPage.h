/*
 * Declares the page that lists the products through a sorting and filtering proxy, where rows are
 * opened and deleted by their position in that proxy.
 */
#pragma once

#include "widgets/CustomWidget.h"

#include <QModelIndex>

class ProdutoSortFilterProxyModel;
class ProdutosFilter;
class QEvent;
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

protected:
    // Follows the table's width with the description column.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTable();
    void setUsualWidths();
    void fillWithDescription();

    ViewController* viewController;
    // Stays null, like table, when the page is built without a hub, since the constructor then
    // stops after adding the command bar.
    ProdutoSortFilterProxyModel* proxyModel = nullptr;
    ProdutosFilter* filter;
    QTableView* table = nullptr;
};
