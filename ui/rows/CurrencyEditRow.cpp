/*
 * Captioned line edit for amounts; text() hands back the string as displayed, not a number.
 */
#include "CurrencyEditRow.h"

#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

CurrencyEditRow::CurrencyEditRow(QString captionText, QWidget* parent)
    : BaseEditRow(parent), caption(new QLabel(captionText)), field(new QLineEdit)
{
    applyRowLook();
    auto* validator = new QDoubleValidator(field);
    // Fixes the comma as decimal mark whatever the system locale: "12,5" is accepted while typing.
    // setText() bypasses the validator, so callers must pass text already in this form.
    validator->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    field->setValidator(validator);
    field->setAlignment(Qt::AlignRight);
    field->setMinimumWidth(200);
    field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layOutLineEdit(caption, field);
}

CurrencyEditRow::~CurrencyEditRow() = default;

QString CurrencyEditRow::text() const
{
    return field->text();
}

void CurrencyEditRow::setText(QString text)
{
    field->setText(text);
}

void CurrencyEditRow::clear()
{
    field->clear();
}
