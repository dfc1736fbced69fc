#pragma once

#include "widgets/CustomWidget.h"

class ViewController;

// Fills stack index 0 (error, content and test pages).
class PlaceholderPage : public CustomWidget
{
    Q_OBJECT
public:
    explicit PlaceholderPage(ViewController* viewController, QWidget* parent = nullptr);
    ~PlaceholderPage() override;
};
