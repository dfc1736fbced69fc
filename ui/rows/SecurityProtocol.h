#pragma once

#include <QStringList>

// The Wi-Fi security protocols a terminal knows: config.ini keeps a protocol's
// name, the terminal and the combo rows its position in this list.
class SecurityProtocol
{
public:
    static const QStringList names;
};
