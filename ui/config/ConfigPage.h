#pragma once

#include "widgets/CustomWidget.h"

class ViewController;

// The four configuration pages as tabs.
class ConfigPage : public CustomWidget
{
    Q_OBJECT
public:
    explicit ConfigPage(ViewController* viewController, QWidget* parent = nullptr);
    ~ConfigPage() override;
};
