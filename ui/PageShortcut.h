#pragma once

#include <QShortcut>

class QKeySequence;

// A page's keyboard shortcut. It does nothing while anything of the window lies over
// its page (the message, the product form, the progress bar), so a key meant for the
// overlay never acts on the page below it.
class PageShortcut : public QShortcut
{
    Q_OBJECT
public:
    PageShortcut(const QKeySequence& key, QWidget* owner, Qt::ShortcutContext context);
    ~PageShortcut() override;

protected:
    bool event(QEvent* event) override;
};
