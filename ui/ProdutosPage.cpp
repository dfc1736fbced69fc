/*
 * Shows the catalogue in a sortable table fed by DbController's proxy model, under a
 * ProdutosFilter bar. A double click opens a product for editing; the Del key and the bar's delete
 * button both run deleteSelected(). Rows are passed to the hub and the database as proxy rows, the
 * positions on screen after sorting and filtering.
 */
#include "ProdutosPage.h"

#include "ProdutoModel.h"
#include "ProdutoSortFilterProxyModel.h"
#include "PageShortcut.h"
#include "ProdutosFilter.h"
#include "ViewController.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStringList>
#include <QTableView>
#include <QVBoxLayout>

ProdutosPage::ProdutosPage(ViewController* hub, QWidget* parent)
    : CustomWidget(parent), viewController(hub), filter(new ProdutosFilter(hub))
{
    setStyleSheet(QStringLiteral("ProdutosPage{}"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(filter);
    if (!viewController)
        return;

    proxyModel = viewController->dbController.getProxyModel();
    buildTable();
    layout->addWidget(table);
    // Owned by the table: Del works wherever the focus is on the page, unless a
    // text field takes the key itself.
    auto* del = new PageShortcut(QKeySequence(QStringLiteral("Del")), table, Qt::WindowShortcut);
    connect(del, &QShortcut::activated, this, &ProdutosPage::deleteSelected);
    connect(table, &QTableView::doubleClicked, this, &ProdutosPage::doubleClicked);
    // The selection model exists only since buildTable() set the model, and another setModel()
    // would replace it and lose this connection.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ProdutosPage::toggleDeleteSelectedButton);
    connect(filter, &ProdutosFilter::deleteSelectedClicked, this, &ProdutosPage::deleteSelected);
    connect(&viewController->dbController, &DbController::produtosChanged, this,
            &ProdutosPage::keepIdColumnHidden);
}

ProdutosPage::~ProdutosPage() = default;

void ProdutosPage::buildTable()
{
    table = new QTableView;
    table->setModel(proxyModel);
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(15);
    // Needs the model set first: section 1 must exist before it can be given a resize mode.
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->setAlternatingRowColors(true);
    table->setSortingEnabled(true);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->hideColumn(ProdutoModel::IdColumn);
}

void ProdutosPage::doubleClicked(QModelIndex index)
{
    viewController->editProduct(index.row());
}

void ProdutosPage::toggleDeleteSelectedButton()
{
    // One selected row keeps the button hidden, two show it; Del works from one row on.
    filter->setDeleteSelectedVisible(table->selectionModel()->selectedRows().size() >= 2);
}

void ProdutosPage::deleteSelected()
{
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    QStringList proxyRows;
    for (const QModelIndex& index : rows)
        proxyRows << QString::number(index.row());
    // Handed over in one call, as text: rows 0 and 2 go as "0" and "2".
    viewController->dbController.deleteProducts(proxyRows);
    // A model reset empties the selection without selectionChanged, so the button is hidden by
    // hand.
    filter->setDeleteSelectedVisible(false);
}

void ProdutosPage::keepIdColumnHidden()
{
    table->hideColumn(ProdutoModel::IdColumn);
}
