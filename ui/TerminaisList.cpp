/*
 * Lists the model's terminals and emits loadTerminal with the selected one. A click and the Return
 * key both lead to loadSelectedTerminal(), which rebuilds a Terminal from the JSON the model gives
 * under Qt::UserRole.
 */
#include "TerminaisList.h"

#include "PageShortcut.h"
#include "Terminal.h"

#include <QAbstractItemModel>
#include <QJsonObject>
#include <QListView>
#include <QVBoxLayout>

TerminaisList::TerminaisList(ViewController* viewController, QAbstractItemModel* model,
                             QWidget* parent)
    : CustomWidget(parent), viewController(viewController), view(new QListView)
{
    setStyleSheet("TerminaisList{background-color: #BECBF8;border-radius: 10px;}");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The view does not take ownership; TerminaisPage deletes the model.
    view->setModel(model);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* layout = new QVBoxLayout;
    layout->addWidget(view);
    setLayout(layout);

    // Only on the list itself: in an edit field Return would throw away what was typed.
    auto* returnKey = new PageShortcut(QKeySequence(Qt::Key_Return), view, Qt::WidgetShortcut);
    connect(returnKey, &QShortcut::activated, this, &TerminaisList::loadSelectedTerminal);
    // A single click is enough, whatever the slot is called: the press has already moved the
    // selection when clicked arrives.
    connect(view, &QListView::clicked, this, &TerminaisList::doubleClicked);
}

TerminaisList::~TerminaisList() = default;

void TerminaisList::doubleClicked(QModelIndex)
{
    loadSelectedTerminal();
}

void TerminaisList::loadSelectedTerminal()
{
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // A value that is no JSON object gives an empty one here.
    const QJsonObject json = view->model()->data(selected.first(), Qt::UserRole).toJsonObject();
    // The editor reads the record during the emission and keeps no pointer.
    Terminal terminal(json);
    emit loadTerminal(&terminal);
}
