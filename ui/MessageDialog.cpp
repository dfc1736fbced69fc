/*
 * Dims its area and centres a MessageDialogBox in it; setMessage() fills the box, and the box's
 * okClicked is passed on unchanged.
 */
#include "MessageDialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

MessageDialog::MessageDialog(QWidget* parent) : CustomWidget(parent)
{
    setStyleSheet(QStringLiteral("MessageDialog{background-color: rgba(0,0,0,150);}"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout;
    column->addStretch();
    // The box is a member that the layout also makes a child; it is destroyed before QWidget
    // deletes its children.
    column->addWidget(&box);
    column->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addStretch();
    layout->addLayout(column);
    layout->addStretch();
    connect(&box, &MessageDialogBox::okClicked, this, &MessageDialog::okClicked);
}

MessageDialog::~MessageDialog() = default;

void MessageDialog::setMessage(QString text, bool hasCancel)
{
    box.setText(text);
    box.setCancelVisible(hasCancel);
}
