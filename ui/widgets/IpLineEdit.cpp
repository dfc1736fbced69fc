#include "IpLineEdit.h"

#include <QIntValidator>
#include <QKeyEvent>
#include <QStyle>

IpLineEdit::IpLineEdit(QWidget* parent) : QLineEdit(parent)
{
    // 28 pixels hold three digits in the usual Windows font; with a wider font the
    // field grows just enough that "255" is never cut.
    setTextMargins(0, 0, 0, 0);
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 4;
    setMaximumWidth(qMax(28, fontMetrics().horizontalAdvance(QStringLiteral("255")) + frame));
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
