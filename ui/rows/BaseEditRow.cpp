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
    captionLabel = caption;
    captionLine = layout;
    return layout;
}

void BaseEditRow::lineUp(const QList<BaseEditRow*>& rows)
{
    int widest = 0;
    for (const BaseEditRow* row : rows)
        if (row->captionLabel)
            widest = qMax(widest, row->captionLabel->sizeHint().width());
    for (BaseEditRow* row : rows)
        if (row->captionLabel)
            row->editorsAfterCaption(widest);
}

void BaseEditRow::editorsAfterCaption(int captionWidth)
{
    captionLabel->setMinimumWidth(captionWidth);
    // The room between caption and editor moves behind the editor, unless the editor
    // takes that room itself.
    QLayoutItem* room = captionLine->itemAt(1);
    if (!room || !room->spacerItem())
        return;
    captionLine->removeItem(room);
    delete room;
    bool editorExpands = false;
    for (int i = 1; i < captionLine->count(); ++i) {
        const QLayoutItem* item = captionLine->itemAt(i);
        // Octet fields want room but are capped: they stay together at the caption.
        editorExpands |= (item->expandingDirections() & Qt::Horizontal) &&
                         item->maximumSize().width() > item->sizeHint().width();
    }
    if (!editorExpands)
        captionLine->addStretch();
}

void BaseEditRow::layOutLineEdit(QLabel* caption, QLineEdit* field)
{
    layOutCaption(caption)->addWidget(field);
    connect(field, &QLineEdit::textChanged, this, &BaseEditRow::textChanged);
}
