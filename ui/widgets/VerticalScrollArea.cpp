#include "VerticalScrollArea.h"

#include <QEvent>
#include <QScrollBar>

VerticalScrollArea::VerticalScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setStyleSheet("VerticalScrollArea{background-color:transparent;}");
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

VerticalScrollArea::~VerticalScrollArea() = default;

bool VerticalScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // The base installs this filter on the content; follow its minimum width so
    // that the content never needs a horizontal scroll bar.
    if (watched && watched == widget() && event->type() == QEvent::Resize)
        setMinimumWidth(widget()->minimumSizeHint().width() + verticalScrollBar()->width());
    // Scroll rather than squeeze: a row's own minimum height would otherwise win over
    // the height its caption and editor need, and cut them.
    if (watched && watched == widget() && event->type() == QEvent::LayoutRequest)
        widget()->setMinimumHeight(widget()->sizeHint().height());
    return QScrollArea::eventFilter(watched, event);
}
