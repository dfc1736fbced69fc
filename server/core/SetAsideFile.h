#pragma once

#include <QString>

// Keeps the original of a file the program could not use beside it, under a name that says
// so: <name>.unreadable-yyyyMMdd-HHmmss (then -2, -3, ... when that name is taken).
class SetAsideFile
{
public:
    // The first such name that is free; empty when none is.
    static QString freeName(const QString& path);
    // Copies the file there, readable by its owner only (it may hold a password typed in
    // the clear). The copy's name, or empty when no copy could be made.
    static QString keepCopy(const QString& path);
};
