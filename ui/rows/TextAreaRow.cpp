#include "TextAreaRow.h"

#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

TextAreaRow::TextAreaRow(QString captionText, QWidget* parent)
    : BaseEditRow(parent), caption(new QLabel(captionText)), area(new QTextEdit)
{
    applyRowLook(100);
    area->setMaximumHeight(100);
    area->setAcceptRichText(false);
    // Tab moves on, as in every other field: a tab character would reach the terminals.
    area->setTabChangesFocus(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(area);
    connect(area, &QTextEdit::textChanged, this, &BaseEditRow::textChanged);
}

TextAreaRow::~TextAreaRow() = default;

QString TextAreaRow::text() const
{
    return area->toPlainText();
}

void TextAreaRow::setText(QString text)
{
    // Descriptions are plain text: a '<' must come back as typed on the next save.
    area->setPlainText(text);
}

void TextAreaRow::clear()
{
    area->clear();
}
