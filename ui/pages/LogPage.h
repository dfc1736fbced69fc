#pragma once

#include "widgets/CustomWidget.h"

class QPlainTextEdit;
class ViewController;

// Live view of the last screen log lines.
class LogPage : public CustomWidget
{
    Q_OBJECT
public:
    explicit LogPage(ViewController* viewController, QWidget* parent = nullptr);
    ~LogPage() override;

private:
    QPlainTextEdit* view;
};
