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

    // The caption's size with room between it and the bevelled border, which the
    // style sheet draws right against the text.
    QSize sizeHint() const override;
};
