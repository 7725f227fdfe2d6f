// A fake video node whose TV tuner answers as the kernel's vivid does
// (vivid-vid-cap.c, vivid-core.h), for the tests of the station's sound; it
// can be made to misbehave as other drivers do.
//
// What vivid does that the fake mirrors:
// - Frequencies in 62.5 kHz units, clamped to 44 to 958 MHz.
// - The picture's quality by the frequency's place on a grid of channels
//   every 6 MHz from 49.25 MHz: (freq - 676) % 96 in units; beyond 32 noise,
//   12 to 20 (0.25 MHz each side of a carrier) colour, the rest grey.
// - G_TUNER's rxsubchans: noise none, grey mono; in colour by the channel's
//   number freq / 96 taken modulo 3 (modulo 4 where the input's standard is
//   NTSC-M): 0 mono, 1 stereo, 2 LANG1|LANG2 (NTSC-M: MONO|SAP), 3 STEREO|SAP.
//   So E5 (175.25 MHz, number 29) is bilingual, E11 (217.25, 36) mono and E26
//   (511.25, 85) stereo. Its capability has STEREO, LANG1 and LANG2.
// - S_TUNER keeps any audmode up to LANG1_LANG2 (4), whatever the station
//   carries, and refuses a higher one with EINVAL; G_TUNER gives it back.
// - It has no mute control of its own here: the loop's mute alone.
#pragma once

#include <fcntl.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "sys/sys_calls.h"

namespace rastel::testing {

inline constexpr int kVividFd = 61;
inline constexpr std::uint32_t kVividVideoCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_OVERLAY | V4L2_CAP_TUNER |
                                                 V4L2_CAP_AUDIO | V4L2_CAP_EXT_PIX_FORMAT | V4L2_CAP_READWRITE |
                                                 V4L2_CAP_STREAMING;

struct FakeVividTuner {
    std::uint32_t freq = 0;  // 62.5 kHz units, where tunedMhz does not say
    std::function<double()> tunedMhz;  // the frequency from elsewhere: what reached a tuner's PLL
    std::uint32_t audmode = V4L2_TUNER_MODE_STEREO;
    bool ntscM = false;
    // How this driver misbehaves.
    std::string path = "/dev/video0";
    int openErrno = 0;
    std::uint32_t caps = kVividVideoCaps;
    std::uint32_t tunerType = V4L2_TUNER_ANALOG_TV;
    std::map<unsigned long, int> failing;  // request -> errno
    bool keepsStereoOnly = false;          // keeps >= stereo as stereo, as vivid's radio does
    int opened = 0, closed = 0, sets = 0;

    std::uint32_t Units() const {
        return tunedMhz ? static_cast<std::uint32_t>(std::lround(tunedMhz() * 16)) : freq;
    }
    std::uint32_t Rxsubchans() const {
        const std::uint32_t units = Units();
        const std::uint32_t modulus = (units - 676) % 96;
        if (modulus > 32) return 0;
        if (modulus < 12 || modulus > 20) return V4L2_TUNER_SUB_MONO;
        switch ((units / 96) % (ntscM ? 4 : 3)) {
            case 0: return V4L2_TUNER_SUB_MONO;
            case 1: return V4L2_TUNER_SUB_STEREO;
            case 2: return ntscM ? V4L2_TUNER_SUB_MONO | V4L2_TUNER_SUB_SAP : V4L2_TUNER_SUB_LANG1 | V4L2_TUNER_SUB_LANG2;
            default: return V4L2_TUNER_SUB_STEREO | V4L2_TUNER_SUB_SAP;
        }
    }
};

// The one node of a test binary; each test sets it afresh.
inline FakeVividTuner vivid;

inline driver::SysCalls FakeVividSys() {
    driver::SysCalls sys{};
    sys.open = [](const char* path, int) {
        if (vivid.path != path) return errno = ENOENT, -1;
        if (vivid.openErrno) return errno = vivid.openErrno, -1;
        ++vivid.opened;
        return kVividFd;
    };
    sys.close = [](int fd) {
        if (fd == kVividFd) ++vivid.closed;
        return 0;
    };
    sys.ioctl = [](int fd, unsigned long request, void* argument) {
        if (fd != kVividFd) return errno = EBADF, -1;
        if (auto f = vivid.failing.find(request); f != vivid.failing.end()) return errno = f->second, -1;
        switch (request) {
            case VIDIOC_QUERYCAP: {
                auto* cap = static_cast<v4l2_capability*>(argument);
                *cap = {};
                std::strcpy(reinterpret_cast<char*>(cap->driver), "vivid");
                cap->device_caps = vivid.caps;
                cap->capabilities = vivid.caps | V4L2_CAP_DEVICE_CAPS;
                return 0;
            }
            case VIDIOC_G_TUNER: {
                auto* t = static_cast<v4l2_tuner*>(argument);
                if (t->index != 0) return errno = EINVAL, -1;
                *t = {};
                t->type = vivid.tunerType;
                t->capability = V4L2_TUNER_CAP_NORM | V4L2_TUNER_CAP_STEREO | V4L2_TUNER_CAP_LANG1 | V4L2_TUNER_CAP_LANG2;
                t->audmode = vivid.audmode;
                t->rangelow = 44U * 16U;
                t->rangehigh = 958U * 16U;
                t->rxsubchans = vivid.Rxsubchans();
                std::strcpy(reinterpret_cast<char*>(t->name), "TV Tuner");
                return 0;
            }
            case VIDIOC_S_TUNER: {
                const auto* t = static_cast<const v4l2_tuner*>(argument);
                ++vivid.sets;
                if (t->index != 0) return errno = EINVAL, -1;
                if (vivid.keepsStereoOnly) {
                    vivid.audmode = t->audmode >= V4L2_TUNER_MODE_STEREO ? V4L2_TUNER_MODE_STEREO : V4L2_TUNER_MODE_MONO;
                    return 0;
                }
                if (t->audmode > V4L2_TUNER_MODE_LANG1_LANG2) return errno = EINVAL, -1;
                vivid.audmode = t->audmode;
                return 0;
            }
            default: return errno = ENOTTY, -1;
        }
    };
    return sys;
}

}  // namespace rastel::testing
