#pragma once

#include "ViewController.h"
#include "widgets/CustomWidget.h"

class QStackedLayout;

// The page stack under the menu; follows the hub's show signal only.
class Page : public CustomWidget
{
    Q_OBJECT

public:
    Page(ViewController* viewController, QWidget* parent = nullptr);
    ~Page() override;

private slots:
    void showPage(ViewController::Tela tela);

private:
    ViewController* viewController;
    QStackedLayout* stack;
};
