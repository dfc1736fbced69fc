/*
 * Takes the write bits off a file and, for root, clears two capability bits in the calling
 * thread's effective set. The destructor undoes both and must run on the same thread, or the
 * constructing thread stays without its override.
 */
#include "ReadOnlyFile.h"

#include <QFile>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zuvtest {

namespace {

constexpr unsigned int overrideBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Capabilities are per thread; the raw calls change only the caller's.
bool capabilities(bool set, __user_cap_data_struct* data)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

} // namespace

ReadOnlyFile::ReadOnlyFile(const QString& path) : path(path)
{
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther))
        return;
    if (::geteuid() == 0) {
        __user_cap_data_struct data[2] = {};
        if (!capabilities(false, data))
            return;
        savedEffective = data[0].effective;
        // Only the effective set shrinks. The permitted set keeps the bits, which is what lets the
        // destructor raise them again.
        data[0].effective &= ~overrideBits;
        overrideDropped = capabilities(true, data);
        if (!overrideDropped)
            return;
    }
    ok = true;
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (overrideDropped) {
        __user_cap_data_struct data[2] = {};
        if (capabilities(false, data)) {
            data[0].effective = savedEffective;
            capabilities(true, data);
        }
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace zuvtest
