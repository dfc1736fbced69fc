#pragma once

#include "dialogs/MessageDialogBox.h"
#include "widgets/CustomWidget.h"

#include <QString>

// Dimming overlay page that centres a message panel.
class MessageDialog : public CustomWidget
{
    Q_OBJECT

public:
    explicit MessageDialog(QWidget* parent = nullptr);
    ~MessageDialog() override;

    void setMessage(QString text, bool hasCancel);
    // A message that arrives while one is still open: both stay to be read.
    void addMessage(QString text, bool hasCancel);

signals:
    void okClicked();

private:
    MessageDialogBox box;
};
