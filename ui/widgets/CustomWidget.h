#pragma once

#include <QWidget>

// Base of every styled panel: paints its own style-sheet background, which a
// plain QWidget subclass would not.
class CustomWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CustomWidget(QWidget* parent = nullptr);
    ~CustomWidget() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Overlay pages: dims the whole page and keeps the panel in its middle.
    void centreOnDimmedPage(QWidget* panel);
};
