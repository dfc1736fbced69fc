#include "TerminaisList.h"

#include "PageShortcut.h"
#include "Terminal.h"

#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// A row with the longest address, port and MAC shows whole, even beside a scroll bar.
int usualRowWidth(const QListView* view)
{
    const QString widest = QStringLiteral("255.255.255.255:65535    MAC: 00:00:00:00:00:00");
    const QStyle* style = view->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return view->fontMetrics().horizontalAdvance(widest) + 2 * margin + 2 * view->frameWidth() +
           style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
}

// Widgets that take Return for their own edit: there the key must reach them.
bool usesReturn(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

} // namespace

TerminaisList::TerminaisList(ViewController* viewController, QAbstractItemModel* model,
                             QWidget* parent)
    : CustomWidget(parent), viewController(viewController), view(new QListView)
{
    setStyleSheet("TerminaisList{background-color: #BECBF8;border-radius: 10px;}");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    view->setModel(model);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setMinimumWidth(usualRowWidth(view));
    auto* layout = new QVBoxLayout;
    layout->addWidget(view);
    setLayout(layout);

    // Anywhere in the window while the list is shown, except in a widget that uses the key:
    // there it would throw away what was typed. Off while such a widget has the focus, so
    // that the key reaches it.
    auto* returnKey = new PageShortcut(QKeySequence(Qt::Key_Return), view, Qt::WindowShortcut);
    connect(qApp, &QApplication::focusChanged, returnKey,
            [returnKey](QWidget*, QWidget* now) { returnKey->setEnabled(!usesReturn(now)); });
    connect(returnKey, &QShortcut::activated, this, &TerminaisList::loadSelectedTerminal);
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
    const QJsonObject json = view->model()->data(selected.first(), Qt::UserRole).toJsonObject();
    // The editor reads the record during the emission and keeps no pointer.
    Terminal terminal(json);
    emit loadTerminal(&terminal);
}
