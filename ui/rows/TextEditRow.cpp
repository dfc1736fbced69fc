/*
 * Captioned single-line field for free text, with an optional length limit.
 */
#include "TextEditRow.h"

#include <QLabel>
#include <QLineEdit>

TextEditRow::TextEditRow(QString captionText, QWidget* parent)
    : BaseEditRow(parent), caption(new QLabel(captionText)), field(new QLineEdit)
{
    applyRowLook();
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layOutLineEdit(caption, field);
}

TextEditRow::~TextEditRow() = default;

QString TextEditRow::text() const
{
    return field->text();
}

void TextEditRow::setText(QString text)
{
    field->setText(text);
}

void TextEditRow::clear()
{
    field->clear();
}

// The limit also cuts text already in the field and text put in by setText(): with 20, a
// 25-character value keeps its first 20.
void TextEditRow::setMaxLength(int length)
{
    field->setMaxLength(length);
}
