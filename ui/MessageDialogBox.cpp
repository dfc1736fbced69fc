/*
 * Shows a message label above a centred row with Ok and Cancelar, and sends Ok's click out as
 * okClicked. MessageDialog sets the text and Cancelar's visibility through the two setters.
 */
#include "MessageDialogBox.h"

#include "Button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

MessageDialogBox::MessageDialogBox(QWidget* parent)
    : CustomWidget(parent), message(new QLabel(QStringLiteral("default"))),
      ok(new Button(QStringLiteral("Ok"), QStringLiteral("#F2F5A9"))),
      cancel(new Button(QStringLiteral("Cancelar"), QStringLiteral("#FA5858")))
{
    setStyleSheet(
        QStringLiteral("MessageDialogBox{background-color: #BECBF8;border-radius: 10px;}"));
    setMaximumSize(400, 300);
    // Fixed keeps the box at its size hint, so it grows with the text up to the 400 by 300
    // maximum.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    message->setTextFormat(Qt::RichText);
    message->setWordWrap(false);
    for (Button* button : {ok, cancel}) {
        button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        button->setMinimumSize(80, 25);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &MessageDialogBox::okClicked);
}

MessageDialogBox::~MessageDialogBox() = default;

void MessageDialogBox::setText(QString text)
{
    message->setText(text);
}

void MessageDialogBox::setCancelVisible(bool visible)
{
    // A hidden button takes no room in the row, so Ok alone moves to the centre.
    cancel->setVisible(visible);
}
