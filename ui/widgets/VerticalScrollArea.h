#pragma once

#include <QScrollArea>

// Scrolls only vertically: widens itself to its content's minimum width.
class VerticalScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit VerticalScrollArea(QWidget* parent = nullptr);
    ~VerticalScrollArea() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
};
