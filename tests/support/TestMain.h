#pragma once

#include <QObject>

namespace zuvtest {

enum class Network {
    Shared,
    Own, // a network namespace of the test's own (OwnNetwork.h), else the test is skipped
};

// Runs a Qt Test object inside a fresh temporary folder that becomes the current
// directory (config.ini and zuv5000.db are taken from there). Uses the offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
int runInTempDir(int argc, char** argv, QObject* (*makeTest)(), Network network);

// Switches the current directory to a new empty temporary folder, removed at exit.
QString freshCurrentDir();

} // namespace zuvtest

// Tests that bind the terminal ports are built with ZUV_OWN_NETWORK (PORTS in CMake).
#ifdef ZUV_OWN_NETWORK
#define ZUV_TEST_NETWORK zuvtest::Network::Own
#else
#define ZUV_TEST_NETWORK zuvtest::Network::Shared
#endif

#define ZUV_TEST_MAIN(TestClass)                                                                   \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        return zuvtest::runInTempDir(                                                              \
            argc, argv, []() -> QObject* { return new TestClass; }, ZUV_TEST_NETWORK);             \
    }
