// A stand-in for the kernel's video interface, preloaded into the real rastel
// (LD_PRELOAD): a card with one analog TV tuner at FAKE_V4L2_DEVICE (default
// /fake/video0). It takes VIDIOC_S_FREQUENCY, logging each to FAKE_V4L2_LOG,
// and answers VIDIOC_G_TUNER from transmitters at FAKE_V4L2_STATIONS (MHz)
// as a bridge with a tuner-simple tuner and an AFC-reporting demodulator
// would: within 0.5 MHz of a carrier the picture locks (signal 0xffff),
// within 1 MHz the demodulator reports its AFC offset on a weak signal, and
// beyond, tuner-simple's own reading 1 (signal 0x2000). Every other open and
// ioctl goes to the C library.
#include <dlfcn.h>
#include <linux/videodev2.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kReadWrite = 02;  // O_RDWR, without <fcntl.h>'s own declaration of open
constexpr int kCreate = 0100;   // O_CREAT
constexpr int kTmpFile = 020000000 | 0200000;  // O_TMPFILE

using OpenFunc = int (*)(const char*, int, ...);
using IoctlFunc = int (*)(int, unsigned long, ...);
using CloseFunc = int (*)(int);

OpenFunc RealOpen() {
    static const auto f = reinterpret_cast<OpenFunc>(dlsym(RTLD_NEXT, "open"));
    return f;
}
IoctlFunc RealIoctl() {
    static const auto f = reinterpret_cast<IoctlFunc>(dlsym(RTLD_NEXT, "ioctl"));
    return f;
}
CloseFunc RealClose() {
    static const auto f = reinterpret_cast<CloseFunc>(dlsym(RTLD_NEXT, "close"));
    return f;
}

std::atomic<int> deviceFd{-1};

struct Card {
    std::mutex lock;
    double tunedMHz = 0;
    std::vector<double> stations;
    FILE* log = nullptr;

    Card() {
        if (const char* list = std::getenv("FAKE_V4L2_STATIONS")) {
            const char* p = list;
            char* end = nullptr;
            for (double f = std::strtod(p, &end); end != p; f = std::strtod(p, &end)) {
                stations.push_back(f);
                p = end;
                while (*p == ',' || *p == ' ') ++p;
            }
        }
        if (const char* path = std::getenv("FAKE_V4L2_LOG")) log = std::fopen(path, "a");
    }
    void Fill(v4l2_tuner& t) {
        const std::uint32_t index = t.index;
        std::memset(&t, 0, sizeof t);
        t.index = index;
        std::strcpy(reinterpret_cast<char*>(t.name), "Television");
        t.type = V4L2_TUNER_ANALOG_TV;
        t.capability = V4L2_TUNER_CAP_NORM;
        t.rangelow = 44 * 16;
        t.rangehigh = 958 * 16;
        double offset = 1e9;
        for (double s : stations) {
            if (std::fabs(tunedMHz - s) < std::fabs(offset)) offset = tunedMHz - s;
        }
        if (std::fabs(offset) <= 0.5) {
            t.signal = 0xFFFF;
        } else if (std::fabs(offset) < 1) {
            t.signal = 0x1000;
        } else {
            t.signal = 0x2000;
        }
        t.afc = std::fabs(offset) < 1 ? static_cast<std::int32_t>(std::lround(offset * 1e6)) : 0;
    }
};

Card& TheCard() {
    static Card card;
    return card;
}

int FakeIoctl(unsigned long request, void* argument) {
    Card& card = TheCard();
    std::lock_guard<std::mutex> hold(card.lock);
    switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* cap = static_cast<v4l2_capability*>(argument);
            std::memset(cap, 0, sizeof *cap);
            std::strcpy(reinterpret_cast<char*>(cap->driver), "fake");
            cap->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_TUNER | V4L2_CAP_DEVICE_CAPS;
            cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_TUNER;
            return 0;
        }
        case VIDIOC_G_TUNER: {
            auto* t = static_cast<v4l2_tuner*>(argument);
            if (t->index != 0) break;
            card.Fill(*t);
            return 0;
        }
        case VIDIOC_S_FREQUENCY: {
            const auto* f = static_cast<const v4l2_frequency*>(argument);
            if (f->tuner != 0 || f->type != V4L2_TUNER_ANALOG_TV || f->frequency < 44 * 16 || f->frequency > 958 * 16) break;
            card.tunedMHz = f->frequency / 16.0;
            if (card.log) {
                std::fprintf(card.log, "S_FREQUENCY %u\n", f->frequency);
                std::fflush(card.log);
            }
            return 0;
        }
    }
    errno = EINVAL;
    return -1;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    unsigned mode = 0;
    if ((flags & kCreate) || (flags & kTmpFile) == kTmpFile) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, unsigned);
        va_end(ap);
    }
    const char* device = std::getenv("FAKE_V4L2_DEVICE");
    if (path && std::strcmp(path, device ? device : "/fake/video0") == 0) {
        const int fd = RealOpen()("/dev/null", kReadWrite);
        if (fd >= 0) deviceFd = fd;
        return fd;
    }
    return RealOpen()(path, flags, mode);
}

extern "C" int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void* argument = va_arg(ap, void*);
    va_end(ap);
    if (fd >= 0 && fd == deviceFd) return FakeIoctl(request, argument);
    return RealIoctl()(fd, request, argument);
}

extern "C" int close(int fd) {
    if (fd >= 0 && fd == deviceFd) deviceFd = -1;
    return RealClose()(fd);
}
