/*
 * Row of mutually exclusive choices whose text is the position of the checked one, counted from 0.
 * The button ids carry that position, so the order of the choices fixes the values.
 */
#include "RadioButtonRow.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

RadioButtonRow::RadioButtonRow(QString captionText, QStringList choices, QWidget* parent)
    : BaseEditRow(parent), caption(new QLabel(captionText))
{
    applyRowLook();
    group.setExclusive(true);
    QHBoxLayout* layout = layOutCaption(caption);
    for (int i = 0; i < choices.size(); ++i) {
        auto* button = new QRadioButton(choices.at(i));
        group.addButton(button, i);
        layout->addWidget(button);
    }
    clear();
}

RadioButtonRow::~RadioButtonRow() = default;

QString RadioButtonRow::text() const
{
    return QString::number(group.checkedId());
}

// With three choices "2" checks the third; "9" or "abc" matches no button and falls back to the
// first.
void RadioButtonRow::setText(QString text)
{
    bool ok = false;
    const int choice = text.toInt(&ok);
    QAbstractButton* button = ok ? group.button(choice) : nullptr;
    if (!button) {
        clear();
        return;
    }
    button->setChecked(true);
}

// Without choices there is no button 0, and text() reads -1.
void RadioButtonRow::clear()
{
    if (QAbstractButton* first = group.button(0))
        first->setChecked(true);
}

int RadioButtonRow::checkedId() const
{
    return group.checkedId();
}
