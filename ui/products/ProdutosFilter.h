#pragma once

#include "widgets/CustomWidget.h"

class Button;
class ViewController;

// Command bar of the product page: new product, bulk delete and the filter box.
class ProdutosFilter : public CustomWidget
{
    Q_OBJECT

public:
    ProdutosFilter(ViewController* viewController, QWidget* parent = nullptr);
    ~ProdutosFilter() override;

    void setDeleteSelectedVisible(bool visible);

signals:
    void deleteSelectedClicked();

private:
    ViewController* viewController;
    Button* deleteSelectedButton;
};
