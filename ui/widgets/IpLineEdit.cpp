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
    const QString before = QLineEdit::text();
    QLineEdit::keyPressEvent(event);
    // Only a typed character that fills the octet moves on; keys that move, select or
    // delete stay, so that a full octet can be corrected in place.
    const QString typed = event->text();
    const bool typedCharacter = !typed.isEmpty() && typed.at(0).isPrint();
    if (typedCharacter && QLineEdit::text() != before && QLineEdit::text().length() > 2 && next)
        next->setFocus(Qt::OtherFocusReason);
}
