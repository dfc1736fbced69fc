#pragma once

#include "CustomWidget.h"

class TerminaisModel;
class ViewController;

// Terminal list on the left, terminal editor on the right.
class TerminaisPage : public CustomWidget
{
    Q_OBJECT
public:
    explicit TerminaisPage(ViewController* viewController, QWidget* parent = nullptr);
    ~TerminaisPage() override;

private:
    ViewController* viewController;
    TerminaisModel* model;
};
