#include "Dialog.h"

#include "dialogs/MessageDialog.h"
#include "dialogs/ProgressDialog.h"
#include "products/ProductDialog.h"

#include <QStackedLayout>

namespace {

enum OverlayIndex { MessageIndex, ProductIndex, ProgressIndex };

} // namespace

Dialog::Dialog(ViewController* hub, QWidget* parent)
    : CustomWidget(parent), stack(new QStackedLayout), viewController(hub)
{
    setStyleSheet(QStringLiteral("Dialog{}"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    productDialog = new ProductDialog(viewController, this);
    progressDialog = new ProgressDialog(viewController, this);
    messageDialog = new MessageDialog(this);
    stack->addWidget(messageDialog);
    stack->addWidget(productDialog);
    stack->addWidget(progressDialog);
    setLayout(stack);
    connect(messageDialog, &MessageDialog::okClicked, this, &QWidget::hide);
    connect(productDialog, &ProductDialog::cancelClicked, this, &QWidget::hide);
    connect(productDialog, &ProductDialog::finished, this, &QWidget::hide);
    connect(progressDialog, &ProgressDialog::okClicked, this, &QWidget::hide);
}

Dialog::~Dialog() = default;

bool Dialog::showsMessage() const
{
    return !isHidden() && stack->currentIndex() == MessageIndex;
}

void Dialog::showMessage(QString msg, bool hasCancel)
{
    // A message the operator has not closed yet stays, with the new one below it.
    if (showsMessage())
        messageDialog->addMessage(msg, hasCancel);
    else
        messageDialog->setMessage(msg, hasCancel);
    stack->setCurrentIndex(MessageIndex);
    show();
}

void Dialog::showAddProduct()
{
    stack->setCurrentIndex(ProductIndex);
    show();
}

void Dialog::showProgressDialog(QString title)
{
    progressDialog->setTitle(title);
    // An open message stays until the operator closes it; the job runs on meanwhile.
    if (showsMessage())
        return;
    stack->setCurrentIndex(ProgressIndex);
    show();
}

void Dialog::hideProgressDialog()
{
    if (stack->currentIndex() == ProgressIndex)
        hide();
}

void Dialog::fillProductForm(int id, QString codigo, QString descricao, QString varejo,
                             QString atacado, QString pesoqtd, QString ncm, QString origem)
{
    productDialog->fillProductForm(id, codigo, descricao, varejo, atacado, pesoqtd, ncm, origem);
}
