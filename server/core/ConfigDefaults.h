#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Every key of each config.ini group with its default, in the order the file lists them.
class ConfigDefaults
{
public:
    using Defaults = QList<QPair<QString, QString>>;

    static const Defaults& zuv();
    static const Defaults& balanca();
    static const Defaults& database();
    static const Defaults& customDisplay();
    static const Defaults& sistema();
};
