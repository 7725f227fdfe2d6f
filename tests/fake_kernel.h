#pragma once
// What both stand-in kernels of the driver tests share: one device that opens
// (or fails with the errno a test sets) and closes, counted, behind the
// drivers' system-call seam, which takes plain function pointers: the state is
// one object per test, reached through a pointer the fixture sets.
#include <cerrno>
#include <string>
#include <vector>

namespace rastel::testing {

struct FakeDevice {
    std::vector<std::string> opened;
    int openErrno = 0;
    int closed = 0;
};

template <auto& current, int fd>
struct FakeDeviceCalls {
    static int Open(const char* path, int) {
        current->opened.push_back(path);
        if (current->openErrno) {
            errno = current->openErrno;
            return -1;
        }
        return fd;
    }
    static int Close(int) {
        ++current->closed;
        return 0;
    }
    // An ioctl on anything but the device fails as the kernel's would.
    static bool NotOurs(int f) {
        if (f == fd) return false;
        errno = EBADF;
        return true;
    }
};

}  // namespace rastel::testing
