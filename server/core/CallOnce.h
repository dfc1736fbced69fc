#pragma once

#include <QAtomicInt>

// Runs `function` exactly once per `flag` for the whole process (0 not started,
// 1 running, 2 done). Callers that arrive while it runs yield until it is done,
// so every caller returns only after the function has finished.
void callOnce(void (*function)(), QAtomicInt& flag);
