/*
 * Row offering one choice out of several; checkedId() gives the position as a number, text() the
 * same position as a string.
 */
#pragma once

#include "rows/BaseEditRow.h"

#include <QButtonGroup>
#include <QStringList>

class QLabel;

class RadioButtonRow : public BaseEditRow
{
    Q_OBJECT

public:
    RadioButtonRow(QString captionText, QStringList choices, QWidget* parent = nullptr);
    ~RadioButtonRow() override;

    QString text() const override;
    void setText(QString text) override;
    void clear() override;
    int checkedId() const;

private:
    QLabel* caption;
    QButtonGroup group;
};
