/*
 * Unshares the process into a new network namespace and turns loopback on there. As root the
 * network namespace alone is tried first; otherwise, or if that is refused, a user namespace is
 * created with it, and ids are mapped, loopback is brought up and capabilities are dropped, in
 * that order. The helpers for these steps return a text that is empty on success, and the first
 * one that is not ends the chain.
 */
#include "OwnNetwork.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zuvtest {

namespace {

// Call it right after the failing call: errno is read here, and a call in between may change it.
std::string failed(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

int threadCount()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    // Both dot entries are counted too, so one thread gives 3 here and 1 as the result.
    int count = 0;
    for (int i = 0; i < 100000 && readdir(tasks); ++i)
        ++count;
    closedir(tasks);
    return count - 2; // "." and ".."
}

bool writeFile(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The text goes out in a single write, because the kernel takes an id map in one write only.
    const bool done = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return done;
}

// The user's own ids, and nothing else, exist in the new user namespace.
std::string mapOwnIds(uid_t uid, gid_t gid)
{
    if (!writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1"))
        return failed("cannot map the user id into the new user namespace");
    // Without privileges outside, the kernel refuses a gid_map until setgroups is denied. The
    // result is not checked, as the gid_map write below then fails and is reported.
    writeFile("/proc/self/setgroups", "deny");
    if (!writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
        return failed("cannot map the group id into the new user namespace");
    return std::string();
}

std::string bringLoopbackUp()
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return failed("no socket to bring loopback up");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(s, SIOCGIFFLAGS, &request) == 0;
    // The flags read above are kept and only IFF_UP is added.
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(s, SIOCSIFFLAGS, &request) == 0;
    const std::string reason = up ? std::string() : failed("cannot bring loopback up");
    close(s);
    return reason;
}

// The powers the new user namespace gave are dropped: the test runs with the user's own,
// so that files it may not write stay unwritable to it.
std::string dropCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 splits its 64-bit sets over two elements; zeros clear the effective, permitted and
    // inheritable sets.
    __user_cap_data_struct none[2] = {};
    if (syscall(SYS_capset, &header, none) != 0)
        return failed("cannot drop the user namespace's capabilities");
    return std::string();
}

} // namespace

std::string enterOwnNetwork()
{
    if (threadCount() != 1)
        return "the process already runs other threads, which would stay outside";
    if (geteuid() == 0 && unshare(CLONE_NEWNET) == 0)
        return bringLoopbackUp();
    // Read before unshare, since the new user namespace shows the overflow ids until its maps are
    // written.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return failed("cannot create a network namespace, nor a user namespace to hold one");
    std::string reason = mapOwnIds(uid, gid);
    if (reason.empty())
        reason = bringLoopbackUp();
    if (reason.empty())
        reason = dropCapabilities();
    return reason;
}

bool runInOwnNetwork()
{
    const std::string reason = enterOwnNetwork();
    if (reason.empty())
        return true;
    std::printf("SKIPPED: these tests bind 127.0.0.1:6500 and UDP 7500 and run only in a "
                "network namespace of their own, which this process cannot have: %s\n",
                reason.c_str());
    std::fflush(stdout);
    return false;
}

} // namespace zuvtest
