/*
 * Declares a tick box row that reports toggles through checkedChanged, not textChanged.
 */
#pragma once

#include "rows/BaseEditRow.h"

#include <QCheckBox>
#include <QLabel>

class CheckBoxRow : public BaseEditRow
{
    Q_OBJECT

public:
    CheckBoxRow(QString captionText, QWidget* parent = nullptr);
    ~CheckBoxRow() override;

    QString text() const override;
    void setText(QString text) override;
    void clear() override;

signals:
    void checkedChanged(bool checked);

private:
    /* Held by value although the layout makes both children: members are destroyed before the
       QWidget base deletes its children, so neither is freed twice. */
    QLabel caption;
    QCheckBox checkBox;
};
