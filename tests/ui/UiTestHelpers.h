#pragma once

#include "rows/BaseEditRow.h"
#include "widgets/Button.h"

#include <QDir>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace uitest {

// The button under `root` with that caption.
inline Button* button(QWidget* root, const QString& caption)
{
    for (Button* candidate : root->findChildren<Button*>())
        if (candidate->text() == caption)
            return candidate;
    return nullptr;
}

// The edit row under `root` whose caption label reads `caption`, among the rows of type Row.
template <class Row = BaseEditRow> Row* row(QWidget* root, const QString& caption)
{
    for (Row* candidate : root->findChildren<Row*>())
        for (QLabel* label : candidate->template findChildren<QLabel*>())
            if (label->text() == caption)
                return candidate;
    return nullptr;
}

// The texts of every label under `root`, in child order.
inline QStringList labelTexts(QWidget* root)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// Saves a picture of the widget in the build folder, for a look by eye. Not a check: a
// build folder that cannot take it (read-only, full) only gets a note in the output.
inline void screenshot(QWidget* widget, const QString& name)
{
    const QString path = QStringLiteral(ZUV_SCREENSHOT_DIR "/%1.png").arg(name);
    if (!QDir().mkpath(QStringLiteral(ZUV_SCREENSHOT_DIR)) || !widget->grab().save(path))
        qInfo("picture not saved: %s", qPrintable(path));
}

} // namespace uitest
