#pragma once

#include "widgets/CustomWidget.h"

#include <QLabel>
#include <QString>

class Button;
class QProgressBar;
class ViewController;

// The panel of the progress overlay: title, percent bar and an Ok that only
// works once the job reached 100.
class ProgressDialogBox : public CustomWidget
{
    Q_OBJECT

public:
    ProgressDialogBox(ViewController* viewController, QWidget* parent = nullptr);
    ~ProgressDialogBox() override;

    void setTitle(QString title);

signals:
    void okClicked();

public slots:
    void updateProgress(int progress);
    void toggleOk();

private:
    QLabel title;
    QProgressBar* progressBar;
    Button* ok;
};
