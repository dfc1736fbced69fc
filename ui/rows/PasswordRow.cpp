#include "PasswordRow.h"

#include <QGridLayout>
#include <QHBoxLayout>

PasswordRow::PasswordRow(QString captionText, QWidget* parent)
    : BaseEditRow(parent), caption(captionText)
{
    applyRowLook(60);
    field.setEchoMode(QLineEdit::Password);
    field.setMinimumWidth(200);
    // Takes the row's width like the other text fields, in the same column as theirs.
    field.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* grid = new QGridLayout;
    grid->addWidget(&field, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Mostrar senha")), 1, 2);
    grid->addWidget(&showBox, 1, 3);
    // A field spanning columns counts for none of them: the free column takes the room.
    grid->setColumnStretch(0, 1);
    QHBoxLayout* layout = layOutCaption(&caption);
    layout->addLayout(grid);
    connect(&showBox, &QCheckBox::toggled, this, &PasswordRow::toggleEchoMode);
}

PasswordRow::~PasswordRow() = default;

QString PasswordRow::text() const
{
    return field.text();
}

void PasswordRow::setText(QString text)
{
    field.setText(text);
}

void PasswordRow::clear()
{
    field.clear();
}

void PasswordRow::setMaxLength(int length)
{
    field.setMaxLength(length);
}

void PasswordRow::toggleEchoMode(bool visible)
{
    field.setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
}
