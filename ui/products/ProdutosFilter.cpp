/*
 * Lays out the bar above the product table, with the two product buttons on the left and the
 * filter box pushed to the right. A click on the new product button goes straight to the hub,
 * whereas a bulk delete click is only passed on as a signal, because the bar has no access to the
 * table's selection.
 */
#include "ProdutosFilter.h"

#include "ViewController.h"
#include "products/ProdutosFilterBox.h"
#include "widgets/Button.h"

#include <QHBoxLayout>

ProdutosFilter::ProdutosFilter(ViewController* hub, QWidget* parent)
    : CustomWidget(parent), viewController(hub),
      deleteSelectedButton(new Button(QStringLiteral("Apagar seleção"), QStringLiteral("#FA5858")))
{
    setStyleSheet(QStringLiteral("ProdutosFilter{background-color: #BECBF8;border-radius: 10px;}"));
    setMinimumHeight(55);
    setMaximumHeight(55);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* novoProduto = new Button(QStringLiteral("Novo produto"), QStringLiteral("#F2F5A9"));
    novoProduto->setMinimumSize(100, 35);
    deleteSelectedButton->setMinimumSize(100, 35);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(novoProduto);
    layout->addWidget(deleteSelectedButton);
    layout->addStretch();
    layout->addWidget(new ProdutosFilterBox(viewController, this));
    // Hidden from the start, as no rows are selected yet; the product page shows it once at least
    // two are.
    deleteSelectedButton->hide();
    connect(deleteSelectedButton, &QPushButton::clicked, this,
            &ProdutosFilter::deleteSelectedClicked);
    if (viewController)
        connect(novoProduto, &QPushButton::clicked, viewController, &ViewController::addProduct);
}

ProdutosFilter::~ProdutosFilter() = default;

void ProdutosFilter::setDeleteSelectedVisible(bool visible)
{
    deleteSelectedButton->setVisible(visible);
}
