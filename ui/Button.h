#pragma once

#include <QPushButton>

// Push button whose look comes from one background colour; the colour tells
// the role (ordinary, deleting, page menu).
class Button : public QPushButton
{
    Q_OBJECT

public:
    Button(QString text, QString color, QWidget* parent = nullptr);
    ~Button() override;
};
