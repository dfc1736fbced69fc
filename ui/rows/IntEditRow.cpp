/*
 * Captioned, right-aligned field for unsigned digits, exchanged as text: "007" comes back as
 * "007".
 */
#include "IntEditRow.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

IntEditRow::IntEditRow(QString captionText, QWidget* parent)
    : BaseEditRow(parent), caption(new QLabel(captionText)), field(new QLineEdit)
{
    applyRowLook();
    // Typing takes digits only, with no sign and no upper limit. The field can still be empty, and
    // setText() is not checked, so a caller converting text() must handle both.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]+$")), field));
    field->setAlignment(Qt::AlignRight);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layOutLineEdit(caption, field);
}

IntEditRow::~IntEditRow() = default;

QString IntEditRow::text() const
{
    return field->text();
}

void IntEditRow::setText(QString text)
{
    field->setText(text);
}

void IntEditRow::clear()
{
    field->clear();
}
