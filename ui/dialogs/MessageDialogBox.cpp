#include "MessageDialogBox.h"

#include "widgets/Button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Widest the box gets; longer messages wrap inside it.
const int kBoxWidth = 400;

// Messages carry file names, driver and terminal texts: they are shown as plain text.
// The one markup of the catalogue's own messages is its line break.
QString plainMessage(QString text)
{
    return text.replace(QLatin1String("<br></br>"), QLatin1String("\n"))
        .replace(QLatin1String("<br>"), QLatin1String("\n"));
}

} // namespace

MessageDialogBox::MessageDialogBox(QWidget* parent)
    : CustomWidget(parent), message(new QLabel(QStringLiteral("default"))),
      ok(new Button(QStringLiteral("Ok"), QStringLiteral("#F2F5A9"))),
      cancel(new Button(QStringLiteral("Cancelar"), QStringLiteral("#FA5858")))
{
    setStyleSheet(
        QStringLiteral("MessageDialogBox{background-color: #BECBF8;border-radius: 10px;}"));
    setMaximumSize(kBoxWidth, 300);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    message->setTextFormat(Qt::PlainText);
    // Long texts wrap inside the box instead of running out of it.
    message->setWordWrap(true);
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
    const QMargins margins = layout->contentsMargins();
    message->setMaximumWidth(kBoxWidth - margins.left() - margins.right());
    connect(ok, &QPushButton::clicked, this, &MessageDialogBox::okClicked);
}

MessageDialogBox::~MessageDialogBox() = default;

void MessageDialogBox::setText(QString text)
{
    showWhole(plainMessage(text));
}

void MessageDialogBox::appendText(QString text)
{
    const QString added = plainMessage(text);
    const QLatin1Char newline('\n');
    if ((newline + message->text() + newline).contains(newline + added + newline))
        return;
    showWhole(message->text() + QLatin1Char('\n') + added);
}

// A wrapping label guesses a narrow width for itself: the text takes the width it
// needs, up to the box's, before it wraps.
void MessageDialogBox::showWhole(const QString& text)
{
    message->setText(text);
    const QRect widest(0, 0, message->maximumWidth(), QWIDGETSIZE_MAX);
    message->setMinimumSize(
        message->fontMetrics().boundingRect(widest, Qt::TextWordWrap, text).size());
}

void MessageDialogBox::setCancelVisible(bool visible)
{
    cancel->setVisible(visible);
}
