#pragma once

#include "widgets/CustomWidget.h"

#include <QString>

class ProductDialogBox;
class QLabel;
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
    // A job running while the form is open: a line under the form says so; an empty
    // title takes the line away.
    void showJob(const QString& title);

signals:
    void cancelClicked();
    void finished();

private:
    void showProgress(int percent);

    ProductDialogBox* box;
    QLabel* job;
    QString jobTitle;
};
