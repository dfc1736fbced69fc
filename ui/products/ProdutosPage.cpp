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
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The widest text a column usually holds: a 13-digit code, a price in the millions,
// an 8-digit NCM.
QString usualWidest(int column)
{
    switch (column) {
    case ProdutoModel::CodigoColumn:
        return QStringLiteral("0000000000000");
    case ProdutoModel::VarejoColumn:
    case ProdutoModel::AtacadoColumn:
        return QStringLiteral("1.234.567,89");
    case ProdutoModel::PesoColumn:
        return QStringLiteral("12.345,67");
    case ProdutoModel::NcmColumn:
        return QStringLiteral("00000000");
    case ProdutoModel::OrigemColumn:
        return QStringLiteral("Importado");
    default:
        return QString();
    }
}

// Width of a cell that shows `text` whole, measured as the view measures its cells.
int cellWidth(const QTableView* table, const QString& text)
{
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.font = table->font();
    option.fontMetrics = table->fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    const QSize cell =
        table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), table);
    return cell.width() + (table->showGrid() ? 1 : 0);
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
    // The description follows whatever width the operator gives the others.
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column != ProdutoModel::DescricaoColumn)
            fillWithDescription();
    });
    table->viewport()->installEventFilter(this);
    setUsualWidths();
}

ProdutosPage::~ProdutosPage() = default;

void ProdutosPage::buildTable()
{
    table = new QTableView;
    table->setModel(proxyModel);
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    table->verticalHeader()->hide();
    // One line of text a row; never lower than that line needs.
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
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

void ProdutosPage::setUsualWidths()
{
    // Once, from the usual contents rather than the rows of the moment: an empty table
    // would fit them to nothing, and refitting on every change would throw away the
    // widths the operator set. The description takes what is left.
    table->ensurePolished();
    const QHeaderView* header = table->horizontalHeader();
    for (int column = 0; column < proxyModel->columnCount(); ++column) {
        if (column == ProdutoModel::DescricaoColumn || table->isColumnHidden(column))
            continue;
        table->setColumnWidth(column, qMax(header->sectionSizeHint(column),
                                           cellWidth(table, usualWidest(column))));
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
