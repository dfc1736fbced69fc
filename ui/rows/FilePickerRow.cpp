/*
 * Row that holds a file path in a label and lets the operator replace it through a file dialog.
 * The label is the only store: text() reads it, and setText(), clear() and openDialog() write it,
 * without checking that the file exists.
 */
#include "FilePickerRow.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

// A new row already holds a path, so text() is not empty before the operator picks anything.
FilePickerRow::FilePickerRow(QString captionText, QWidget* parent)
    : BaseEditRow(parent), caption(captionText), path(QStringLiteral("C:/import/import.csv")),
      button(QStringLiteral("Selecione arquivo"), QStringLiteral("#F2F5A9"))
{
    applyRowLook(60);
    button.setMinimumSize(120, 26);
    path.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A file name such as a<b>.csv is shown as it is.
    path.setTextFormat(Qt::PlainText);
    auto* top = new QHBoxLayout;
    top->addWidget(&caption);
    top->addStretch();
    top->addWidget(&button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(&path);
    connect(&button, &QPushButton::clicked, this, &FilePickerRow::openDialog);
}

FilePickerRow::~FilePickerRow() = default;

QString FilePickerRow::text() const
{
    return path.text();
}

void FilePickerRow::setText(QString text)
{
    path.setText(text);
}

void FilePickerRow::clear()
{
    path.clear();
}

void FilePickerRow::openDialog()
{
    const QString chosen =
        QFileDialog::getOpenFileName(this, QStringLiteral("Get file"), button.text());
    if (!chosen.isEmpty()) // a cancelled dialog gives an empty path: the row keeps its own
        path.setText(chosen);
}
