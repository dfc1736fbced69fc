/*
 * Presents a tick box through the text interface shared by the form rows, reading back as "1" or
 * "0".
 */
#include "CheckBoxRow.h"

#include <QHBoxLayout>

CheckBoxRow::CheckBoxRow(QString captionText, QWidget* parent)
    : BaseEditRow(parent), caption(captionText)
{
    applyRowLook();
    QHBoxLayout* layout = layOutCaption(&caption);
    layout->addWidget(&checkBox);
    connect(&checkBox, &QCheckBox::toggled, this, &CheckBoxRow::checkedChanged);
}

CheckBoxRow::~CheckBoxRow() = default;

QString CheckBoxRow::text() const
{
    return checkBox.isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

void CheckBoxRow::setText(QString text)
{
    // The comparison is exact, so "1" and "true" tick the box, and so does "False" with a capital.
    const bool off = text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("false");
    checkBox.setChecked(!off);
}

void CheckBoxRow::clear()
{
    checkBox.setChecked(false);
}
