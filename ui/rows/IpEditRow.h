#pragma once

#include "rows/BaseEditRow.h"

#include <QLabel>

class IpLineEdit;

class IpEditRow : public BaseEditRow
{
    Q_OBJECT

public:
    IpEditRow(QString captionText, QWidget* parent = nullptr);
    ~IpEditRow() override;

    QString text() const override;
    void setText(QString text) override;
    void clear() override;

public slots:
    // Enable or disable the four octet fields; the caption stays as it is.
    void setEnabled(bool enabled);
    void setDisabled(bool disabled);

private:
    QLabel caption;
    IpLineEdit* fields[4];
};
