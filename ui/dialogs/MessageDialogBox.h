#pragma once

#include "widgets/CustomWidget.h"

#include <QString>

class Button;
class QLabel;

// The small panel of a message: the text and its buttons.
class MessageDialogBox : public CustomWidget
{
    Q_OBJECT

public:
    explicit MessageDialogBox(QWidget* parent = nullptr);
    ~MessageDialogBox() override;

    void setText(QString text);
    // Adds a further message below the shown one, unless it is shown already.
    void appendText(QString text);
    void setCancelVisible(bool visible);

signals:
    void okClicked();

private:
    void showWhole(const QString& text);

    QLabel* message;
    Button* ok;
    Button* cancel;
};
