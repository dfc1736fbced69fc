/*
 * Declares a small widget that keeps a filter text and a column choice and passes them to the hub
 * through its one public slot.
 */
#pragma once

#include "widgets/CustomWidget.h"

class QComboBox;
class QLineEdit;
class ViewController;

// Filter text and column; applies only on "Filtrar".
class ProdutosFilterBox : public CustomWidget
{
    Q_OBJECT

public:
    ProdutosFilterBox(ViewController* viewController, QWidget* parent = nullptr);
    ~ProdutosFilterBox() override;

public slots:
    void filtrar();

private:
    ViewController* viewController;
    QLineEdit* filterText;
    QComboBox* column;
};
