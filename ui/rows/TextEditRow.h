/*
 * Row for one line of free text, exchanged through the common row interface; callers with a length
 * limit set it with setMaxLength().
 */
#pragma once

#include "rows/BaseEditRow.h"

class QLabel;
class QLineEdit;

class TextEditRow : public BaseEditRow
{
    Q_OBJECT

public:
    TextEditRow(QString captionText, QWidget* parent = nullptr);
    ~TextEditRow() override;

    QString text() const override;
    void setText(QString text) override;
    void clear() override;
    virtual void setMaxLength(int length);

private:
    QLabel* caption;
    QLineEdit* field;
};
