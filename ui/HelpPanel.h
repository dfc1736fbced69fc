#pragma once

#include <QWidget>

// Read-only help text in a rounded box, shown beside the scale and message forms.
class HelpPanel : public QWidget
{
    Q_OBJECT
public:
    explicit HelpPanel(const QString& text, QWidget* parent = nullptr);
    ~HelpPanel() override;
};
