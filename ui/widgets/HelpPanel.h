#pragma once

#include "widgets/CustomWidget.h"

// Read-only help text in a rounded box, shown beside the scale and message forms.
class HelpPanel : public CustomWidget
{
    Q_OBJECT
public:
    explicit HelpPanel(const QString& text, QWidget* parent = nullptr);
    ~HelpPanel() override;
};
