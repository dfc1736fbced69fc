#pragma once

#include <sys/resource.h>

namespace zuvtest {

// A full disk for this process while it lives: no file may grow past the given size, and a
// write beyond it fails (EFBIG) instead of raising SIGXFSZ. Needs no privileges.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

} // namespace zuvtest
