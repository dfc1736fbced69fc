/*
 * Declares a list row in which text() gives the position of the choice and currentText() the words
 * shown for it.
 */
#pragma once

#include "rows/BaseEditRow.h"

#include <QComboBox>
#include <QLabel>
#include <QStringList>

class ComboBoxRow : public BaseEditRow
{
    Q_OBJECT

public:
    ComboBoxRow(QString captionText, QStringList items, QWidget* parent = nullptr);
    ~ComboBoxRow() override;

    QString text() const override;
    void setText(QString text) override;
    void clear() override;
    QString currentText() const;

private:
    QLabel caption;
    QComboBox comboBox;
};
