#pragma once

#include "widgets/CustomWidget.h"

#include <QPointer>
#include <QString>

class MessageDialog;
class ProductDialog;
class ProgressDialog;
class QStackedLayout;
class ViewController;

// Overlay over the whole content: a message, the product form or the progress
// bar, one at a time. A message over the form gives the form back when it is closed,
// and a job's progress waits beside an open form; while it is up, the overlay holds the
// keyboard, and gives the focus back where it was when it goes.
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
    // The end of a job: hides the progress bar, never a message or the form.
    void hideProgressDialog();
    void fillProductForm(int id, QString codigo, QString descricao, QString varejo, QString atacado,
                         QString pesoqtd, QString ncm, QString origem);

protected:
    // Tab and Shift+Tab stay on the page shown.
    bool focusNextPrevChild(bool next) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void messageClosed();
    void formClosed();
    void progressClosed();

private:
    // Shows the page on top of what is still open, or hides the overlay.
    void present();
    void focusPage(QWidget* page);

    QStackedLayout* stack;
    MessageDialog* messageDialog;
    ProductDialog* productDialog;
    ProgressDialog* progressDialog;
    ViewController* viewController;
    bool messageOpen = false;
    bool formOpen = false;
    bool jobShown = false;
    QString jobTitle;
    QPointer<QWidget> focusBefore; // outside the overlay, when it came up
    QPointer<QWidget> formFocus;   // in the form, when a message came over it
};
