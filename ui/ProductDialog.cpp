/*
 * Dims its area and keeps a ProductDialogBox in the middle. It holds no product data:
 * fillProductForm() hands the values to the box, and the box's cancelClicked and finished leave as
 * signals of the same names.
 */
#include "ProductDialog.h"

#include "ProductDialogBox.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ProductDialog::ProductDialog(ViewController* viewController, QWidget* parent)
    : CustomWidget(parent), box(new ProductDialogBox(viewController))
{
    // The type selector keeps the dimming, alpha 150 of 255 or about 59 percent, off the child
    // widgets.
    setStyleSheet(QStringLiteral("ProductDialog{background-color: rgba(0,0,0,150);}"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout;
    column->addStretch();
    column->addWidget(box);
    column->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addStretch();
    layout->addLayout(column);
    layout->addStretch();
    connect(box, &ProductDialogBox::cancelClicked, this, &ProductDialog::cancelClicked);
    connect(box, &ProductDialogBox::finished, this, &ProductDialog::finished);
}

ProductDialog::~ProductDialog() = default;

void ProductDialog::fillProductForm(int id, QString codigo, QString descricao, QString varejo,
                                    QString atacado, QString pesoqtd, QString ncm, QString origem)
{
    box->fillProductForm(id, codigo, descricao, varejo, atacado, pesoqtd, ncm, origem);
}
