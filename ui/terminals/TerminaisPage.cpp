#include "TerminaisPage.h"

#include "TerminaisModel.h"
#include "ViewController.h"
#include "terminals/TerminaisEdit.h"
#include "terminals/TerminaisList.h"

#include <QHBoxLayout>
#include <QStyle>

TerminaisPage::TerminaisPage(ViewController* viewController, QWidget* parent)
    : CustomWidget(parent), viewController(viewController)
{
    setStyleSheet("TerminaisPage{}");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout = new QHBoxLayout;
    // The model has no parent: it is fed by the controller's signals for as long
    // as the page exists, which is until the program ends.
    model = new TerminaisModel(&viewController->zuvController);
    viewController->followTerminalList(model);
    list = new TerminaisList(viewController, model);
    layout->addWidget(list);
    edit = new TerminaisEdit(viewController);
    layout->addWidget(edit);

    connect(list, &TerminaisList::loadTerminal, edit, &TerminaisEdit::loadTerminal);
    connect(edit, &TerminaisEdit::removerTerminal, model, &TerminaisModel::removerTerminalDaLista);
    connect(model, &TerminaisModel::terminalRemovidoPeloUsuario, viewController,
            &ViewController::terminalRemovido);
    setLayout(layout);
}

TerminaisPage::~TerminaisPage()
{
    delete model;
}

void TerminaisPage::resizeEvent(QResizeEvent* event)
{
    CustomWidget::resizeEvent(event);
    arrange(width() >= sideBySideWidth());
}

// From the width alone, never from what the list holds or showed before: the list as
// wide as its usual longest row, then the editor.
int TerminaisPage::sideBySideWidth() const
{
    const QMargins margins = layout->contentsMargins();
    return margins.left() + list->minimumSizeHint().width() + layout->spacing() +
           edit->sideBySideWidth() + margins.right();
}

void TerminaisPage::arrange(bool sideBySide)
{
    layout->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Beside the editor the list takes the width of its rows and no more; above it, a
    // few rows, leaving the height to the form.
    const int fewRows = 3;
    const QMargins listMargins = list->layout()->contentsMargins();
    const int fewRowsHeight =
        listMargins.top() + fewRows * (list->fontMetrics().lineSpacing() + 2) +
        2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + listMargins.bottom();
    list->setMaximumHeight(sideBySide ? QWIDGETSIZE_MAX : fewRowsHeight);
    list->setMaximumWidth(sideBySide ? list->minimumSizeHint().width() : QWIDGETSIZE_MAX);
}
