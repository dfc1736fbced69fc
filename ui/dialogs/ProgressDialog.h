/*
 * Declares a thin wrapper around the progress panel, so that users of the page set a title and
 * await okClicked without knowing the panel.
 */
#pragma once

#include "widgets/CustomWidget.h"

#include <QString>

class ProgressDialogBox;
class ViewController;

// Dimming overlay page that centres the progress panel.
class ProgressDialog : public CustomWidget
{
    Q_OBJECT

public:
    ProgressDialog(ViewController* viewController, QWidget* parent = nullptr);
    ~ProgressDialog() override;

    void setTitle(QString title);

signals:
    void okClicked();

private:
    ProgressDialogBox* box;
};
