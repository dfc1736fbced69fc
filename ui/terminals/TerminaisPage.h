#pragma once

#include "widgets/CustomWidget.h"

class QResizeEvent;

class QBoxLayout;
class TerminaisEdit;
class TerminaisList;
class TerminaisModel;
class ViewController;

// Terminal list on the left, terminal editor on the right; in a window too narrow for
// both side by side, the list lies above the editor.
class TerminaisPage : public CustomWidget
{
    Q_OBJECT
public:
    explicit TerminaisPage(ViewController* viewController, QWidget* parent = nullptr);
    ~TerminaisPage() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int sideBySideWidth() const;
    void arrange(bool sideBySide);

    ViewController* viewController;
    TerminaisModel* model;
    QBoxLayout* layout;
    TerminaisList* list;
    TerminaisEdit* edit;
};
