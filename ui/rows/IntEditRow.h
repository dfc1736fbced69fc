/*
 * Row for typing a whole number of zero or more, read and written as text like the other rows.
 */
#pragma once

#include "rows/BaseEditRow.h"

class QLabel;
class QLineEdit;

class IntEditRow : public BaseEditRow
{
    Q_OBJECT

public:
    IntEditRow(QString captionText, QWidget* parent = nullptr);
    ~IntEditRow() override;

    QString text() const override;
    void setText(QString text) override;
    void clear() override;

private:
    QLabel* caption;
    QLineEdit* field;
};
