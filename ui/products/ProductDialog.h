#pragma once

#include "widgets/CustomWidget.h"

#include <QString>

class ProductDialogBox;
class ViewController;

// Dimming overlay page that centres the product form.
class ProductDialog : public CustomWidget
{
    Q_OBJECT

public:
    ProductDialog(ViewController* viewController, QWidget* parent = nullptr);
    ~ProductDialog() override;

    void fillProductForm(int id, QString codigo, QString descricao, QString varejo, QString atacado,
                         QString pesoqtd, QString ncm, QString origem);

signals:
    void cancelClicked();
    void finished();

private:
    ProductDialogBox* box;
};
