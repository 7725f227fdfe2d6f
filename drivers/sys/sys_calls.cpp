/*
 * Wraps the C library calls a hardware driver uses as plain function pointers in SysCalls, so
 * tests can put their own in. IoctlRetried repeats an ioctl that a signal interrupted. OpenFailure
 * turns an errno from open into words a user can act on.
 */
#include "sys/sys_calls.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rastel::driver {

namespace {
int SysOpen(const char* path, int flags) { return ::open(path, flags); }
int SysIoctl(int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); }
int SysClose(int fd) { return ::close(fd); }
void* SysMmap(void* address, std::size_t length, int protection, int flags, int fd, long offset) {
    return ::mmap(address, length, protection, flags, fd, offset);
}
int SysMunmap(void* address, std::size_t length) { return ::munmap(address, length); }
int SysPoll(pollfd* fds, unsigned long count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }
ssize_t SysRead(int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); }
}  // namespace

// Aggregate initialisation, so the order must match the field order of SysCalls.
SysCalls RealSysCalls() { return {SysOpen, SysIoctl, SysClose, SysMmap, SysMunmap, SysPoll, SysRead}; }

int IoctlRetried(const SysCalls& sys, int fd, unsigned long request, void* argument) {
    int rc;
    // Only EINTR is retried. Any other failure returns -1 with errno as the ioctl left it.
    do {
        rc = sys.ioctl(fd, request, argument);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

// For example, ENOENT with missing set to "bttv" gives "no such device: bttv", while EACCES gives
// the advice to join the video group.
std::string OpenFailure(int error, std::string_view missing) {
    if (error == ENOENT || error == ENODEV || error == ENXIO)
        return missing.empty() ? "no such device" : "no such device: " + std::string(missing);
    if (error == EACCES || error == EPERM) return "permission denied (join the group video: sudo adduser $USER video)";
    return std::string("cannot open: ") + std::strerror(error);
}

}  // namespace rastel::driver
