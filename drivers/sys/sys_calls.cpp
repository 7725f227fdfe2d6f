#include "sys/sys_calls.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rastel::driver {

namespace {
int SysOpen(const char* path, int flags) { return ::open(path, flags); }
int SysIoctl(int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); }
int SysClose(int fd) { return ::close(fd); }
}  // namespace

SysCalls RealSysCalls() { return {SysOpen, SysIoctl, SysClose}; }

}  // namespace rastel::driver
