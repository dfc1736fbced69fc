/*
 * Row for a number from 1 to 99; out-of-range text is clamped, and text that is no number becomes
 * 1.
 */
#pragma once

#include "rows/BaseEditRow.h"

#include <QLabel>
#include <QSpinBox>

class SpinBoxRow : public BaseEditRow
{
    Q_OBJECT

public:
    SpinBoxRow(QString captionText, QWidget* parent = nullptr);
    ~SpinBoxRow() override;

    QString text() const override;
    void setText(QString text) override;
    void clear() override;

private:
    QLabel caption;
    QSpinBox spinBox;
};
