#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

struct pollfd;

namespace rastel::driver {

// What a hardware driver needs of the system, so tests can stand in for the
// kernel.
struct SysCalls {
    int (*open)(const char* path, int flags);
    int (*ioctl)(int fd, unsigned long request, void* argument);
    int (*close)(int fd);
    // A capture device's buffers and its wait for a frame (the picture).
    void* (*mmap)(void* address, std::size_t length, int protection, int flags, int fd, long offset) = nullptr;
    int (*munmap)(void* address, std::size_t length) = nullptr;
    int (*poll)(pollfd* fds, unsigned long count, int timeoutMs) = nullptr;
    // A radio node's RDS blocks, which it gives by read() alone.
    ssize_t (*read)(int fd, void* buffer, std::size_t count) = nullptr;
};

// The C library's own.
SysCalls RealSysCalls();

// sys.ioctl, again for as long as a signal interrupts it.
int IoctlRetried(const SysCalls& sys, int fd, unsigned long request, void* argument);

// Why a device node would not open (open's errno), in its user's terms:
// where the node is not there, what is missing (the card, its driver: the
// words `missing` gives, if any); where the rights are lacking, the group
// that has them.
std::string OpenFailure(int error, std::string_view missing);

}  // namespace rastel::driver
