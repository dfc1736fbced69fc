/*
 * Row for typing an amount: a caption and a line edit, read and written as text through the
 * BaseEditRow interface.
 */
#pragma once

#include "rows/BaseEditRow.h"

class QLabel;
class QLineEdit;

class CurrencyEditRow : public BaseEditRow
{
    Q_OBJECT

public:
    CurrencyEditRow(QString captionText, QWidget* parent = nullptr);
    ~CurrencyEditRow() override;

    QString text() const override;
    void setText(QString text) override;
    void clear() override;

private:
    QLabel* caption;
    QLineEdit* field;
};
