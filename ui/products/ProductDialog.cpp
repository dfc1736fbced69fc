#include "ProductDialog.h"

#include "products/ProductDialogBox.h"

ProductDialog::ProductDialog(ViewController* viewController, QWidget* parent)
    : CustomWidget(parent), box(new ProductDialogBox(viewController))
{
    centreOnDimmedPage(box);
    connect(box, &ProductDialogBox::cancelClicked, this, &ProductDialog::cancelClicked);
    connect(box, &ProductDialogBox::finished, this, &ProductDialog::finished);
}

ProductDialog::~ProductDialog() = default;

void ProductDialog::fillProductForm(int id, QString codigo, QString descricao, QString varejo,
                                    QString atacado, QString pesoqtd, QString ncm, QString origem)
{
    box->fillProductForm(id, codigo, descricao, varejo, atacado, pesoqtd, ncm, origem);
}
