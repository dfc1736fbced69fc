/*
 * Places the message panel on a dimmed page, hands texts on to it and passes its Ok click
 * outwards.
 */
#include "MessageDialog.h"

MessageDialog::MessageDialog(QWidget* parent) : CustomWidget(parent)
{
    centreOnDimmedPage(&box);
    connect(&box, &MessageDialogBox::okClicked, this, &MessageDialog::okClicked);
}

MessageDialog::~MessageDialog() = default;

void MessageDialog::setMessage(QString text, bool hasCancel)
{
    box.setText(text);
    box.setCancelVisible(hasCancel);
}

void MessageDialog::addMessage(QString text, bool hasCancel)
{
    box.appendText(text);
    // The newest message decides on Cancel for the whole panel, earlier texts included.
    box.setCancelVisible(hasCancel);
}
