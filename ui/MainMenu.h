#pragma once

#include "ViewController.h"
#include "widgets/CustomWidget.h"

#include <QButtonGroup>

// Row of checkable page buttons; a button's id is the page it opens. The checked button
// is the page shown, however it came up.
class MainMenu : public CustomWidget
{
    Q_OBJECT

public:
    MainMenu(ViewController* viewController, QWidget* parent = nullptr);
    ~MainMenu() override;

private slots:
    void show(int tela);
    void markShown(ViewController::Tela tela);

private:
    ViewController* viewController;
    QButtonGroup buttonGroup;
};
