/*
 * Row for choosing a file; its widgets are direct members, destroyed before the base class deletes
 * its children, so none is deleted twice.
 */
#pragma once

#include "rows/BaseEditRow.h"

#include "widgets/Button.h"

#include <QLabel>

class FilePickerRow : public BaseEditRow
{
    Q_OBJECT

public:
    FilePickerRow(QString captionText, QWidget* parent = nullptr);
    ~FilePickerRow() override;

    QString text() const override;
    void setText(QString text) override;
    void clear() override;

private slots:
    void openDialog();

private:
    QLabel caption;
    QLabel path;
    Button button;
};
