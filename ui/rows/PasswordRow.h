/*
 * Captioned password field with a check box under it that switches between hidden and readable
 * characters; text() gives the plain password in both states.
 */
#pragma once

#include "rows/BaseEditRow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

class PasswordRow : public BaseEditRow
{
    Q_OBJECT

public:
    PasswordRow(QString captionText, QWidget* parent = nullptr);
    ~PasswordRow() override;

    QString text() const override;
    void setText(QString text) override;
    void clear() override;
    virtual void setMaxLength(int length);

private slots:
    void toggleEchoMode(bool visible);

private:
    QLabel caption;
    QLineEdit field;
    QCheckBox showBox;
};
