#pragma once

#include "UiTestHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace pagetest {

using uitest::labelTexts;
using uitest::row;

// Clicks the button under `root` with that caption; fails the running test when there is none.
inline void click(QWidget* root, const QString& caption)
{
    Button* button = uitest::button(root, caption);
    if (!button)
        QFAIL(qPrintable("no button " + caption));
    button->click();
}

// Whether one of the log lines the spy caught ends in `message`.
inline bool logged(const QSignalSpy& lines, const QString& message)
{
    for (const QList<QVariant>& line : lines) {
        if (line.at(0).toString().endsWith(":: " + message + "'"))
            return true;
    }
    return false;
}

// Writes config.ini in the current directory, one "key=value" per line after [group].
inline void writeConfig(const QString& group, const QStringList& lines)
{
    QFile file("config.ini");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    file.write(QString("[%1]\n%2\n").arg(group, lines.join('\n')).toUtf8());
}

// Lets the store's pending write reach the file, then reads the key from disk.
inline QString stored(const QString& group, const QString& key)
{
    QCoreApplication::processEvents();
    QSettings file("config.ini", QSettings::IniFormat);
    return file.value(group + "/" + key).toString();
}

// Layout requests travel up one parent per round: lets them all arrive, so that
// geometry and pictures show the current texts.
inline void settleLayouts()
{
    for (int round = 0; round < 10; ++round)
        QCoreApplication::processEvents();
}

inline void screenshot(QWidget* widget, const QString& name)
{
    widget->resize(1000, 640);
    settleLayouts();
    uitest::screenshot(widget, name);
}

} // namespace pagetest
