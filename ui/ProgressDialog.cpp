/*
 * Dims its area and centres a ProgressDialogBox in it; setTitle() goes down to the box and
 * okClicked comes back up from it.
 */
#include "ProgressDialog.h"

#include "ProgressDialogBox.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ProgressDialog::ProgressDialog(ViewController* viewController, QWidget* parent)
    : CustomWidget(parent), box(new ProgressDialogBox(viewController))
{
    setStyleSheet(QStringLiteral("ProgressDialog{background-color: rgba(0,0,0,150);}"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout;
    column->addStretch();
    // The box is created without a parent; installing the column in this widget's layout makes it
    // a child, deleted with the dialog.
    column->addWidget(box);
    column->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addStretch();
    layout->addLayout(column);
    layout->addStretch();
    connect(box, &ProgressDialogBox::okClicked, this, &ProgressDialog::okClicked);
}

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::setTitle(QString title)
{
    box->setTitle(title);
}
