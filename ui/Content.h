#pragma once

#include "widgets/CustomWidget.h"

class ViewController;

// The page menu above the page stack.
class Content : public CustomWidget
{
    Q_OBJECT

public:
    Content(ViewController* viewController, QWidget* parent = nullptr);
    ~Content() override;
};
