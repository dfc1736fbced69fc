#include "IpLineEdit.h"

#include <QIntValidator>
#include <QKeyEvent>

IpLineEdit::IpLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaximumWidth(28);
    setValidator(new QIntValidator(0, 255, this));
}

IpLineEdit::~IpLineEdit() = default;

void IpLineEdit::setNext(IpLineEdit* nextField)
{
    next = nextField;
}

void IpLineEdit::keyPressEvent(QKeyEvent* event)
{
    QLineEdit::keyPressEvent(event);
    // The arrows move within a full octet; anything else that fills it moves on.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)
        return;
    if (QLineEdit::text().length() > 2 && next)
        next->setFocus(Qt::OtherFocusReason);
}
