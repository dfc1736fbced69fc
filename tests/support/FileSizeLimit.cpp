/*
 * The constructor ignores SIGXFSZ and lowers only the soft RLIMIT_FSIZE, so the destructor can
 * raise it back to the saved value without privileges.
 */
#include "FileSizeLimit.h"

#include <QTest>

#include <csignal>

namespace zuvtest {

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(getrlimit(RLIMIT_FSIZE, &previous) == 0);
    rlimit limited = previous;
    limited.rlim_cur = bytes;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limited) == 0);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
}

} // namespace zuvtest
