#pragma once

#include <string>

// Tests that bind the terminal ports (127.0.0.1:6500 and UDP 7500) run in a network
// namespace of their own, with only loopback, so that a running zuvserver or another run on
// the same machine is never in their way. The namespace goes with the process.
namespace zuvtest {

// Moves this process, and every process it starts afterwards, into a new network namespace
// with loopback up: directly as root, else inside a user namespace of its own, keeping the
// user's identity and no extra powers. To be called first thing in main, while the process
// has one thread. Returns why it could not, or an empty text.
std::string enterOwnNetwork();

// The exit code by which a test that could not get a network of its own tells ctest that
// it was skipped (SKIP_RETURN_CODE in tests/CMakeLists.txt).
constexpr int kSkippedExitCode = 77;

// enterOwnNetwork(), and on failure the skip note on standard output: true when the test
// may run.
bool runInOwnNetwork();

} // namespace zuvtest
