#include "SpinBoxRow.h"

#include <QHBoxLayout>

SpinBoxRow::SpinBoxRow(QString captionText, QWidget* parent)
    : BaseEditRow(parent), caption(captionText)
{
    applyRowLook();
    spinBox.setRange(1, 99);
    spinBox.setValue(1);
    // 50 pixels, unless the font needs more for "99" and the arrows.
    spinBox.setMaximumWidth(qMax(50, spinBox.sizeHint().width()));
    QHBoxLayout* layout = layOutCaption(&caption);
    layout->addWidget(&spinBox);
}

SpinBoxRow::~SpinBoxRow() = default;

QString SpinBoxRow::text() const
{
    return QString::number(spinBox.value());
}

void SpinBoxRow::setText(QString text)
{
    spinBox.setValue(text.toInt()); // the box clamps into its range
}

void SpinBoxRow::clear()
{
    // Clamped to the maximum by the box: a cleared row shows 99.
    spinBox.setValue(100);
}
