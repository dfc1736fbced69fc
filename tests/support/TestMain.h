#pragma once

#include <QObject>

namespace zuvtest {

// Runs a Qt Test object inside a fresh temporary folder that becomes the current
// directory (config.ini and zuv5000.db are taken from there). Uses the offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
int runInTempDir(int argc, char** argv, QObject* (*makeTest)());

// Switches the current directory to a new empty temporary folder, removed at exit.
QString freshCurrentDir();

} // namespace zuvtest

#define ZUV_TEST_MAIN(TestClass)                                                                   \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        return zuvtest::runInTempDir(argc, argv, []() -> QObject* { return new TestClass; });      \
    }
