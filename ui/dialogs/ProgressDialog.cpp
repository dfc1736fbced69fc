/*
 * Places the progress panel on a dimmed page, hands the title down to it and passes its Ok click
 * outwards as a signal.
 */
#include "ProgressDialog.h"

#include "dialogs/ProgressDialogBox.h"

ProgressDialog::ProgressDialog(ViewController* viewController, QWidget* parent)
    : CustomWidget(parent), box(new ProgressDialogBox(viewController))
{
    centreOnDimmedPage(box);
    connect(box, &ProgressDialogBox::okClicked, this, &ProgressDialog::okClicked);
}

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::setTitle(QString title)
{
    box->setTitle(title);
}
