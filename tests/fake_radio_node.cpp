// A stand-in for a card's radio node, preloaded (LD_PRELOAD) into xawtv's
// radio program so that it runs where there is no card: a V4L2 radio tuner
// at FAKE_RADIO_DEVICE (default /fake/radio0) on 87.5-108 MHz in 62.5 Hz
// units, as tuner-core gives a card's radio, that takes and gives back a
// frequency and answers G_TUNER with a full signal in stereo. Every other
// open and ioctl goes to the C library.
#include <dlfcn.h>
#include <linux/videodev2.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kReadWrite = 02;  // O_RDWR, without <fcntl.h>'s own declaration of open
constexpr int kCreate = 0100;   // O_CREAT
constexpr int kTmpFile = 020000000 | 0200000;  // O_TMPFILE
constexpr unsigned kLow = 87500 * 16, kHigh = 108000 * 16;  // kHz * 16: 62.5 Hz units

using OpenFunc = int (*)(const char*, int, ...);
using IoctlFunc = int (*)(int, unsigned long, ...);
using CloseFunc = int (*)(int);

template <typename F>
F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

std::atomic<int> deviceFd{-1};
std::atomic<unsigned> frequency{kLow};

int FakeIoctl(unsigned long request, void* argument) {
    switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* cap = static_cast<v4l2_capability*>(argument);
            std::memset(cap, 0, sizeof *cap);
            std::strcpy(reinterpret_cast<char*>(cap->driver), "fake");
            cap->capabilities = V4L2_CAP_TUNER | V4L2_CAP_RADIO | V4L2_CAP_DEVICE_CAPS;
            cap->device_caps = V4L2_CAP_TUNER | V4L2_CAP_RADIO;
            return 0;
        }
        case VIDIOC_G_TUNER: {
            auto* t = static_cast<v4l2_tuner*>(argument);
            if (t->index != 0) break;
            std::memset(t, 0, sizeof *t);
            std::strcpy(reinterpret_cast<char*>(t->name), "FM");
            t->type = V4L2_TUNER_RADIO;
            t->capability = V4L2_TUNER_CAP_LOW | V4L2_TUNER_CAP_STEREO;
            t->rangelow = kLow;
            t->rangehigh = kHigh;
            t->rxsubchans = V4L2_TUNER_SUB_STEREO;
            t->audmode = V4L2_TUNER_MODE_STEREO;
            t->signal = 0xFFFF;
            return 0;
        }
        case VIDIOC_G_FREQUENCY: {
            auto* f = static_cast<v4l2_frequency*>(argument);
            const unsigned tuner = f->tuner;
            std::memset(f, 0, sizeof *f);
            f->tuner = tuner;
            f->type = V4L2_TUNER_RADIO;
            f->frequency = frequency;
            return 0;
        }
        case VIDIOC_S_FREQUENCY: {
            const auto* f = static_cast<const v4l2_frequency*>(argument);
            if (f->tuner != 0 || f->type != V4L2_TUNER_RADIO) break;
            frequency = f->frequency < kLow ? kLow : f->frequency > kHigh ? kHigh : f->frequency;
            return 0;
        }
    }
    errno = EINVAL;
    return -1;
}

int Open(OpenFunc real, const char* path, int flags, va_list ap) {
    unsigned mode = 0;
    if ((flags & kCreate) || (flags & kTmpFile) == kTmpFile) mode = va_arg(ap, unsigned);
    const char* device = std::getenv("FAKE_RADIO_DEVICE");
    if (path && std::strcmp(path, device ? device : "/fake/radio0") == 0) {
        const int fd = real("/dev/null", kReadWrite);
        if (fd >= 0) deviceFd = fd;
        return fd;
    }
    return real(path, flags, mode);
}

}  // namespace

// radio opens its device with open64, as a program built with large files does.
extern "C" int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int fd = Open(Real<OpenFunc>("open"), path, flags, ap);
    va_end(ap);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int fd = Open(Real<OpenFunc>("open64"), path, flags, ap);
    va_end(ap);
    return fd;
}

extern "C" int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void* argument = va_arg(ap, void*);
    va_end(ap);
    if (fd >= 0 && fd == deviceFd) return FakeIoctl(request, argument);
    return Real<IoctlFunc>("ioctl")(fd, request, argument);
}

extern "C" int close(int fd) {
    if (fd >= 0 && fd == deviceFd) deviceFd = -1;
    return Real<CloseFunc>("close")(fd);
}
