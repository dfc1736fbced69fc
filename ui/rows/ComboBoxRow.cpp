/*
 * Offers a list of choices and exposes the selected one as its index in text form, so saved values
 * depend on the order of the items.
 */
#include "ComboBoxRow.h"

#include <QHBoxLayout>

ComboBoxRow::ComboBoxRow(QString captionText, QStringList items, QWidget* parent)
    : BaseEditRow(parent), caption(captionText)
{
    applyRowLook(40, false);
    comboBox.addItems(items);
    comboBox.setMaximumWidth(200);
    QHBoxLayout* layout = layOutCaption(&caption);
    layout->addWidget(&comboBox);
}

ComboBoxRow::~ComboBoxRow() = default;

QString ComboBoxRow::text() const
{
    return QString::number(comboBox.currentIndex());
}

// Text that is not a whole number converts to 0 and selects the first entry.
void ComboBoxRow::setText(QString text)
{
    // An index outside the list selects nothing (current index -1).
    comboBox.setCurrentIndex(text.toInt());
}

void ComboBoxRow::clear()
{
    comboBox.setCurrentIndex(0);
}

QString ComboBoxRow::currentText() const
{
    return comboBox.currentText();
}
