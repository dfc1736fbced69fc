#pragma once

#include "widgets/CustomWidget.h"

#include <QString>

class MessageDialog;
class ProductDialog;
class ProgressDialog;
class QStackedLayout;
class ViewController;

// Overlay over the whole content: a message, the product form or the progress
// bar, one at a time.
class Dialog : public CustomWidget
{
    Q_OBJECT

public:
    Dialog(ViewController* viewController, QWidget* parent = nullptr);
    ~Dialog() override;

public slots:
    void showMessage(QString msg, bool hasCancel = false);
    void showAddProduct();
    void showProgressDialog(QString title);
    // The end of a job: hides the progress bar, never a message shown in its place.
    void hideProgressDialog();
    void fillProductForm(int id, QString codigo, QString descricao, QString varejo, QString atacado,
                         QString pesoqtd, QString ncm, QString origem);

private:
    bool showsMessage() const;

    QStackedLayout* stack;
    MessageDialog* messageDialog;
    ProductDialog* productDialog;
    ProgressDialog* progressDialog;
    ViewController* viewController;
};
