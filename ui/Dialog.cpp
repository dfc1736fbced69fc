#include "Dialog.h"

#include "dialogs/MessageDialog.h"
#include "dialogs/ProgressDialog.h"
#include "products/ProductDialog.h"

#include <QStackedLayout>

namespace {

// Whether Tab may stop on `widget` of the page shown.
bool takesTabFocus(const QWidget* page, const QWidget* widget)
{
    return page->isAncestorOf(widget) && widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

// The next widget after `from` in the window's focus chain that Tab may stop on in `page`;
// null when there is none. The chain is a ring over the window.
QWidget* nextOnPage(QWidget* page, QWidget* from, bool forward)
{
    QWidget* widget = from;
    const int bound = 100000; // far more widgets than a window holds
    for (int i = 0; i < bound; ++i) {
        widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (takesTabFocus(page, widget))
            return widget;
        if (widget == from)
            break;
    }
    return nullptr;
}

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
    connect(messageDialog, &MessageDialog::okClicked, this, &Dialog::messageClosed);
    connect(productDialog, &ProductDialog::cancelClicked, this, &Dialog::formClosed);
    connect(productDialog, &ProductDialog::finished, this, &Dialog::formClosed);
    connect(progressDialog, &ProgressDialog::okClicked, this, &Dialog::progressClosed);
}

Dialog::~Dialog() = default;

void Dialog::showMessage(QString msg, bool hasCancel)
{
    // A message the operator has not closed yet stays, with the new one below it.
    if (messageOpen && !isHidden())
        messageDialog->addMessage(msg, hasCancel);
    else
        messageDialog->setMessage(msg, hasCancel);
    messageOpen = true;
    // The message takes the progress bar's place (an import error ends its job).
    jobShown = false;
    present();
}

void Dialog::showAddProduct()
{
    if (!formOpen)
        formFocus = nullptr; // a new opening starts at the first field
    formOpen = true;
    present();
}

void Dialog::showProgressDialog(QString title)
{
    progressDialog->setTitle(title);
    jobTitle = title;
    // An open message stays until the operator closes it; the job runs on meanwhile.
    if (messageOpen && !isHidden())
        return;
    jobShown = true;
    present();
}

void Dialog::hideProgressDialog()
{
    if (!jobShown)
        return;
    jobShown = false;
    present();
}

void Dialog::messageClosed()
{
    messageOpen = false;
    present();
}

void Dialog::formClosed()
{
    formOpen = false;
    formFocus = nullptr;
    present();
}

void Dialog::progressClosed()
{
    jobShown = false;
    present();
}

void Dialog::present()
{
    QWidget* page = messageOpen ? static_cast<QWidget*>(messageDialog)
                    : formOpen  ? static_cast<QWidget*>(productDialog)
                    : jobShown  ? static_cast<QWidget*>(progressDialog)
                                : nullptr;
    if (!page) {
        hide();
        return;
    }
    QWidget* focus = window()->focusWidget();
    if (isHidden())
        focusBefore = focus && !isAncestorOf(focus) ? focus : nullptr;
    else if (page != productDialog && focus && productDialog->isAncestorOf(focus))
        formFocus = focus;
    productDialog->showJob(formOpen && jobShown ? jobTitle : QString());
    stack->setCurrentWidget(page);
    show();
    focus = window()->focusWidget();
    if (!focus || !page->isAncestorOf(focus))
        focusPage(page);
}

void Dialog::focusPage(QWidget* page)
{
    if (page == productDialog && formFocus && takesTabFocus(page, formFocus)) {
        formFocus->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The form's first field, the message's button.
    if (QWidget* first = nextOnPage(page, page, true))
        first->setFocus(Qt::OtherFocusReason);
    else
        page->setFocus(Qt::OtherFocusReason);
}

bool Dialog::focusNextPrevChild(bool next)
{
    if (isHidden())
        return CustomWidget::focusNextPrevChild(next);
    QWidget* page = stack->currentWidget();
    QWidget* from = window()->focusWidget();
    if (!from || !page->isAncestorOf(from))
        from = page;
    if (QWidget* to = nextOnPage(page, from, next))
        to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Dialog::hideEvent(QHideEvent* event)
{
    CustomWidget::hideEvent(event);
    if (!isHidden())
        return; // the whole window went: the overlay comes back with it
    messageOpen = false;
    formOpen = false;
    jobShown = false;
    productDialog->showJob(QString());
    if (focusBefore && focusBefore->isVisible())
        focusBefore->setFocus(Qt::OtherFocusReason);
    focusBefore = nullptr;
}

void Dialog::fillProductForm(int id, QString codigo, QString descricao, QString varejo,
                             QString atacado, QString pesoqtd, QString ncm, QString origem)
{
    productDialog->fillProductForm(id, codigo, descricao, varejo, atacado, pesoqtd, ncm, origem);
}
