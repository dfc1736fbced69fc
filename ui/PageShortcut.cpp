#include "PageShortcut.h"

#include <QEvent>
#include <QKeySequence>
#include <QWidget>

namespace {

// Whether a visible widget stacked above `widget` or above one of its ancestors
// lies over the whole of it. Later children of a parent are drawn on top.
bool isCovered(const QWidget* widget)
{
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QObjectList& siblings = w->parentWidget()->children();
        for (int i = siblings.indexOf(const_cast<QWidget*>(w)) + 1; i < siblings.size(); ++i) {
            const auto* above = qobject_cast<const QWidget*>(siblings.at(i));
            if (above && !above->isWindow() && above->isVisible() &&
                above->geometry().contains(w->geometry()))
                return true;
        }
    }
    return false;
}

} // namespace

PageShortcut::PageShortcut(const QKeySequence& key, QWidget* owner, Qt::ShortcutContext context)
    : QShortcut(key, owner)
{
    setContext(context);
}

PageShortcut::~PageShortcut() = default;

bool PageShortcut::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut && isCovered(parentWidget()))
        return true;
    return QShortcut::event(event);
}
