/*
 * Gives a push button its whole look through one style sheet, made by placing the caller's colour
 * between two fixed halves. That colour shows only in the normal state, since the pressed, checked
 * and disabled rules set light gray. The size hint then adds room around the caption.
 */
#include "Button.h"

namespace {

// Style sheets read a bare font weight on the CSS scale: "bold" is the weight meant.
const char* const kOpening = "Button{font: bold 10pt \"Arial\";background-color: ";

// Pressed and checked swap the light and dark edges so the button looks sunk.
const char* const kClosing =
    ";border-style: outset;border-radius: 7px;"
    "border-top-color: beige;border-left-color: beige;"
    "border-right-color: #333;border-bottom-color: #333;"
    "border-top-width: 2px;border-left-width: 2px;"
    "border-right-width: 3px;border-bottom-width: 3px;}"
    "Button:pressed{background-color: lightgray;border-style: outset;border-radius: 7px;"
    "border-top-color: #333;border-left-color: #333;"
    "border-right-color: beige;border-bottom-color: beige;"
    "border-top-width: 3px;border-left-width: 3px;"
    "border-right-width: 2px;border-bottom-width: 2px;}"
    "Button:checked{background-color: lightgray;border-style: outset;border-radius: 7px;"
    "border-top-color: #333;border-left-color: #333;"
    "border-right-color: beige;border-bottom-color: beige;"
    "border-top-width: 3px;border-left-width: 3px;"
    "border-right-width: 2px;border-bottom-width: 2px;}"
    "Button:disabled{font: bold 10pt \"Arial\";background-color: lightgray;"
    "border-style: outset;border-radius: 7px;"
    "border-top-color: beige;border-left-color: beige;"
    "border-right-color: #333;border-bottom-color: #333;"
    "border-top-width: 2px;border-left-width: 2px;"
    "border-right-width: 3px;border-bottom-width: 3px;}";

} // namespace

Button::Button(QString text, QString color, QWidget* parent) : QPushButton(parent)
{
    // The colour goes in verbatim and the closing half starts with the semicolon, so pass a bare
    // value: "#BECBF8" gives "background-color: #BECBF8;border-style: outset;".
    setStyleSheet(QLatin1String(kOpening) + color + QLatin1String(kClosing));
    // With a fixed policy, layouts give the button exactly its sizeHint().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
}

Button::~Button() = default;

QSize Button::sizeHint() const
{
    // Integer half of the font height: 17 gives 8, so the hint grows by 16 in width and 8 in
    // height.
    const int room = fontMetrics().height() / 2;
    return QPushButton::sizeHint() + QSize(2 * room, room);
}
