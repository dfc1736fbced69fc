/*
 * Takes a filter text and a column choice and hands both to the hub's doFilter when the button is
 * clicked. Neither the text field nor the column list is connected to anything, so editing them
 * leaves the table as it was until then.
 */
#include "ProdutosFilterBox.h"

#include "ViewController.h"
#include "widgets/Button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

ProdutosFilterBox::ProdutosFilterBox(ViewController* hub, QWidget* parent)
    : CustomWidget(parent), viewController(hub), filterText(new QLineEdit), column(new QComboBox)
{
    setStyleSheet(
        QStringLiteral("ProdutosFilterBox{background-color: #8E9EFD;border-radius: 10px;}"));
    setMinimumSize(350, 40);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // An entry's index is the product model's column.
    column->addItems({QStringLiteral("Código"), QStringLiteral("Descrição"),
                      QStringLiteral("Preço varejo"), QStringLiteral("Preço atacado"),
                      QStringLiteral("Peso"), QStringLiteral("NCM"), QStringLiteral("Origem")});
    auto* filtrarButton = new Button(QStringLiteral("Filtrar"), QStringLiteral("#F2F5A9"));
    filtrarButton->setMinimumSize(50, 28);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(new QLabel(QStringLiteral("Filtro")));
    layout->addWidget(filterText);
    layout->addWidget(column);
    layout->addWidget(filtrarButton);
    connect(filtrarButton, &QPushButton::clicked, this, &ProdutosFilterBox::filtrar);
}

ProdutosFilterBox::~ProdutosFilterBox() = default;

void ProdutosFilterBox::filtrar()
{
    // The position in the list is sent as the column number, so "Preço varejo" sends 2; reordering
    // the entries would filter the wrong column. An empty text is passed on like any other.
    if (viewController)
        viewController->doFilter(filterText->text(), column->currentIndex());
}
