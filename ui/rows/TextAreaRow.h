/*
 * Row for several lines of plain text; typed and programmatic changes alike are passed on through
 * the textChanged signal.
 */
#pragma once

#include "rows/BaseEditRow.h"

class QLabel;
class QTextEdit;

class TextAreaRow : public BaseEditRow
{
    Q_OBJECT

public:
    TextAreaRow(QString captionText, QWidget* parent = nullptr);
    ~TextAreaRow() override;

    QString text() const override;
    void setText(QString text) override;
    void clear() override;

private:
    QLabel* caption;
    QTextEdit* area;
};
