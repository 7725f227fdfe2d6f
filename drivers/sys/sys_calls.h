#pragma once
#include <cstddef>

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
};

// The C library's own.
SysCalls RealSysCalls();

}  // namespace rastel::driver
