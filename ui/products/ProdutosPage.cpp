#include "ProdutosPage.h"

#include "PageShortcut.h"
#include "ProdutoModel.h"
#include "ProdutoSortFilterProxyModel.h"
#include "ViewController.h"
#include "products/ProdutosFilter.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStringList>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The widest text a column usually holds: a 13-digit code, a price in the millions.
QString usualWidest(int column)
{
    switch (column) {
    case ProdutoModel::CodigoColumn:
        return QStringLiteral("0000000000000");
    case ProdutoModel::VarejoColumn:
    case ProdutoModel::AtacadoColumn:
        return QStringLiteral("1.234.567,89");
    default:
        return QString();
    }
}

// Width of a cell that shows `text` whole, with the margins the view draws around it.
int cellWidth(const QTableView* table, const QString& text)
{
    const int margin =
        table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    return table->fontMetrics().horizontalAdvance(text) + 2 * margin + 1;
}

} // namespace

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
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ProdutosPage::toggleDeleteSelectedButton);
    connect(filter, &ProdutosFilter::deleteSelectedClicked, this, &ProdutosPage::deleteSelected);
    connect(&viewController->dbController, &DbController::produtosChanged, this,
            &ProdutosPage::keepIdColumnHidden);
    connect(&viewController->dbController, &DbController::produtosChanged, this,
            &ProdutosPage::fitColumns);
    table->viewport()->installEventFilter(this);
    fitColumns();
}

ProdutosPage::~ProdutosPage() = default;

void ProdutosPage::buildTable()
{
    table = new QTableView;
    table->setModel(proxyModel);
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(15);
    // The description fills the width left over (see fillWithDescription).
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
    viewController->dbController.deleteProducts(proxyRows);
    filter->setDeleteSelectedVisible(false);
}

void ProdutosPage::keepIdColumnHidden()
{
    table->hideColumn(ProdutoModel::IdColumn);
}

void ProdutosPage::fitColumns()
{
    // The columns show their header and their usual contents whole (the operator may
    // still widen them); the description takes what is left.
    for (int column = 0; column < proxyModel->columnCount(); ++column) {
        if (column == ProdutoModel::DescricaoColumn || table->isColumnHidden(column))
            continue;
        table->resizeColumnToContents(column);
        const QString widest = usualWidest(column);
        if (!widest.isEmpty())
            table->setColumnWidth(column,
                                  qMax(table->columnWidth(column), cellWidth(table, widest)));
    }
    fillWithDescription();
}

void ProdutosPage::fillWithDescription()
{
    // Like a stretched column, but never narrower than its header: a narrow window
    // scrolls sideways instead of cutting it.
    const QHeaderView* header = table->horizontalHeader();
    int others = 0;
    for (int column = 0; column < header->count(); ++column)
        if (column != ProdutoModel::DescricaoColumn && !table->isColumnHidden(column))
            others += table->columnWidth(column);
    const int left = table->viewport()->width() - others;
    table->setColumnWidth(ProdutoModel::DescricaoColumn,
                          qMax(left, header->sectionSizeHint(ProdutoModel::DescricaoColumn)));
}

bool ProdutosPage::eventFilter(QObject* watched, QEvent* event)
{
    if (table && watched == table->viewport() && event->type() == QEvent::Resize)
        fillWithDescription();
    return CustomWidget::eventFilter(watched, event);
}
