#pragma once

#include "widgets/CustomWidget.h"

#include <QButtonGroup>

class ViewController;

// Row of checkable page buttons; a button's id is the page it opens.
class MainMenu : public CustomWidget
{
    Q_OBJECT

public:
    MainMenu(ViewController* viewController, QWidget* parent = nullptr);
    ~MainMenu() override;

private slots:
    void show(int tela);

private:
    ViewController* viewController;
    QButtonGroup buttonGroup;
};
