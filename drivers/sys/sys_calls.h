#pragma once

namespace rastel::driver {

// What a hardware driver needs of the system, so tests can stand in for the
// kernel.
struct SysCalls {
    int (*open)(const char* path, int flags);
    int (*ioctl)(int fd, unsigned long request, void* argument);
    int (*close)(int fd);
};

// The C library's own.
SysCalls RealSysCalls();

}  // namespace rastel::driver
