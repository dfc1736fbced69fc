#include "BaseEditRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

BaseEditRow::BaseEditRow(QWidget* parent) : CustomWidget(parent) {}

BaseEditRow::~BaseEditRow() = default;

void BaseEditRow::applyRowLook(int minimumHeight, bool ownSizePolicy)
{
    // Keyed on the concrete class, so the rule does not leak into child panels.
    setStyleSheet(QLatin1String(metaObject()->className()) +
                  QLatin1String("{background-color: #8E9EFD;border-radius: 10px;}"));
    if (ownSizePolicy)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(minimumHeight);
}

QHBoxLayout* BaseEditRow::layOutCaption(QLabel* caption)
{
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(caption);
    layout->addStretch();
    return layout;
}

void BaseEditRow::layOutLineEdit(QLabel* caption, QLineEdit* field)
{
    layOutCaption(caption)->addWidget(field);
    connect(field, &QLineEdit::textChanged, this, &BaseEditRow::textChanged);
}
