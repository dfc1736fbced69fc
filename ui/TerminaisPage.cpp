#include "TerminaisPage.h"

#include "TerminaisEdit.h"
#include "TerminaisList.h"
#include "TerminaisModel.h"
#include "ViewController.h"

#include <QHBoxLayout>

TerminaisPage::TerminaisPage(ViewController* viewController, QWidget* parent)
    : CustomWidget(parent), viewController(viewController)
{
    setStyleSheet("TerminaisPage{}");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QHBoxLayout;
    // The model has no parent: it is fed by the controller's signals for as long
    // as the page exists, which is until the program ends.
    model = new TerminaisModel(viewController);
    auto* list = new TerminaisList(viewController, model);
    layout->addWidget(list);
    auto* edit = new TerminaisEdit(viewController);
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
