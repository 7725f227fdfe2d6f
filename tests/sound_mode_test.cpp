// The sound room's tuner audio: what a station carries and the mode it plays,
// on a fake video node that answers as the kernel's vivid does for its TV
// tuner (vivid-vid-cap.c, vivid-core.h), and on drivers that misbehave.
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
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "sound/tuner_audio.h"

namespace rastel {
namespace {

constexpr int kFd = 61;
constexpr std::uint32_t kMinTv = 44U * 16U, kMaxTv = 958U * 16U;
constexpr std::uint32_t kVideoCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_OVERLAY | V4L2_CAP_TUNER | V4L2_CAP_AUDIO |
                                     V4L2_CAP_EXT_PIX_FORMAT | V4L2_CAP_READWRITE | V4L2_CAP_STREAMING;

struct FakeVivid {
    std::uint32_t freq = 0;  // 62.5 kHz units
    std::uint32_t audmode = V4L2_TUNER_MODE_STEREO;
    bool ntscM = false;
    // How this driver misbehaves.
    std::string path = "/dev/video0";
    int openErrno = 0;
    std::uint32_t caps = kVideoCaps;
    std::uint32_t tunerType = V4L2_TUNER_ANALOG_TV;
    std::map<unsigned long, int> failing;  // request -> errno
    bool keepsStereoOnly = false;          // keeps >= stereo as stereo, as vivid's radio does
    int opened = 0, closed = 0, sets = 0;
} vivid;

void SetMhz(double mhz) { vivid.freq = static_cast<std::uint32_t>(mhz * 16 + 0.5); }

std::uint32_t Rxsubchans() {
    const std::uint32_t modulus = (vivid.freq - 676) % 96;
    if (modulus > 32) return 0;
    if (modulus < 12 || modulus > 20) return V4L2_TUNER_SUB_MONO;
    switch ((vivid.freq / 96) % (vivid.ntscM ? 4 : 3)) {
        case 0: return V4L2_TUNER_SUB_MONO;
        case 1: return V4L2_TUNER_SUB_STEREO;
        case 2: return vivid.ntscM ? V4L2_TUNER_SUB_MONO | V4L2_TUNER_SUB_SAP : V4L2_TUNER_SUB_LANG1 | V4L2_TUNER_SUB_LANG2;
        default: return V4L2_TUNER_SUB_STEREO | V4L2_TUNER_SUB_SAP;
    }
}

int Open(const char* path, int) {
    if (vivid.path != path) return errno = ENOENT, -1;
    if (vivid.openErrno) return errno = vivid.openErrno, -1;
    ++vivid.opened;
    return kFd;
}

int Close(int fd) {
    if (fd == kFd) ++vivid.closed;
    return 0;
}

int Ioctl(int fd, unsigned long request, void* argument) {
    if (fd != kFd) return errno = EBADF, -1;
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
            const std::uint32_t index = t->index;
            *t = {};
            t->index = index;
            t->type = vivid.tunerType;
            t->capability = V4L2_TUNER_CAP_NORM | V4L2_TUNER_CAP_STEREO | V4L2_TUNER_CAP_LANG1 | V4L2_TUNER_CAP_LANG2;
            t->audmode = vivid.audmode;
            t->rangelow = kMinTv;
            t->rangehigh = kMaxTv;
            t->rxsubchans = Rxsubchans();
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
}

driver::SysCalls Fake() {
    driver::SysCalls sys{};
    sys.open = Open;
    sys.ioctl = Ioctl;
    sys.close = Close;
    return sys;
}

class TunerAudioTest : public ::testing::Test {
protected:
    void SetUp() override { vivid = FakeVivid{}; }
    bool OpenIt(std::string& why) { return audio.Open("/dev/video0", why); }
    VideoTunerAudio audio{Fake()};
};

struct SoundCase {
    const char* name;
    double mhz;
    bool ntscM;
    StationSound sound;
};

TEST_F(TunerAudioTest, EachStationSoundsAsVividsGridSays) {
    const SoundCase cases[] = {
        {"E5 channel 29: two languages", 175.25, false, StationSound::Bilingual},
        {"E11 channel 36: mono", 217.25, false, StationSound::Mono},
        {"E26 channel 85: stereo", 511.25, false, StationSound::Stereo},
        {"a quarter MHz above E26, still in colour", 511.5, false, StationSound::Stereo},
        {"half a MHz off E5: grey, mono", 175.75, false, StationSound::Mono},
        {"between channels: noise, nothing heard", 178.25, false, StationSound::Unknown},
        {"NTSC-M channel 30: mono with SAP", 181.25, true, StationSound::Sap},
        {"NTSC-M channel 31: stereo with SAP", 187.25, true, StationSound::Sap},
        {"NTSC-M channel 29: stereo", 175.25, true, StationSound::Stereo},
    };
    std::string why;
    ASSERT_TRUE(OpenIt(why)) << why;
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetMhz(c.mhz);
        vivid.ntscM = c.ntscM;
        VideoTunerAudio::Heard heard;
        ASSERT_TRUE(audio.Hear(heard, why)) << why;
        EXPECT_EQ(heard.Sound, c.sound) << SoundName(heard.Sound);
        EXPECT_TRUE(heard.CanStereo && heard.CanLang1 && heard.CanLang2);
        EXPECT_EQ(heard.Audmode, static_cast<std::uint32_t>(V4L2_TUNER_MODE_STEREO));
    }
}

TEST_F(TunerAudioTest, EachModeIsKeptAndReadBackAndAHigherOneRefusedNamingTheDevice) {
    std::string why;
    ASSERT_TRUE(OpenIt(why)) << why;
    SetMhz(217.25);  // mono: vivid keeps the mode all the same
    for (std::uint32_t mode = V4L2_TUNER_MODE_MONO; mode <= V4L2_TUNER_MODE_LANG1_LANG2; ++mode) {
        std::uint32_t kept = 99;
        ASSERT_TRUE(audio.SetAudmode(mode, kept, why)) << why;
        EXPECT_EQ(kept, mode);
        EXPECT_EQ(why, "");
        VideoTunerAudio::Heard heard;
        ASSERT_TRUE(audio.Hear(heard, why));
        EXPECT_EQ(heard.Audmode, mode);
    }
    std::uint32_t kept = 99;
    EXPECT_FALSE(audio.SetAudmode(5, kept, why));
    EXPECT_EQ(why, "/dev/video0: the driver refused audmode 5 (VIDIOC_S_TUNER: Invalid argument)");
    EXPECT_EQ(kept, 99U);
    EXPECT_EQ(vivid.audmode, static_cast<std::uint32_t>(V4L2_TUNER_MODE_LANG1_LANG2));
    // A refusal is the listener's to hear each time they ask.
    EXPECT_FALSE(audio.SetAudmode(5, kept, why));
    EXPECT_NE(why, "");
}

TEST_F(TunerAudioTest, ADriverThatKeepsAnotherModeSaysWhichItKept) {
    vivid.keepsStereoOnly = true;
    std::string why;
    ASSERT_TRUE(OpenIt(why)) << why;
    std::uint32_t kept = 0;
    EXPECT_TRUE(audio.SetAudmode(V4L2_TUNER_MODE_LANG2, kept, why));
    EXPECT_EQ(kept, static_cast<std::uint32_t>(V4L2_TUNER_MODE_STEREO));
    EXPECT_EQ(why, "/dev/video0: the driver kept stereo for lang2");
}

TEST_F(TunerAudioTest, ANodeWithoutATelevisionTunerIsRefusedAndLeftClosed) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        const char* why;
    } cases[] = {
        {"no such node", [] { vivid.path = "/dev/video9"; }, "/dev/video0: no such device"},
        {"no permission", [] { vivid.openErrno = EACCES; },
         "/dev/video0: permission denied (join the group video: sudo adduser $USER video)"},
        {"a webcam", [] { vivid.caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING; },
         "/dev/video0: has no tuner (no V4L2_CAP_TUNER in its device caps), so no station's sound"},
        {"a radio tuner", [] { vivid.tunerType = V4L2_TUNER_RADIO; },
         "/dev/video0: tuner 0 is of type 1, not a television tuner"},
        {"no G_TUNER", [] { vivid.failing[VIDIOC_G_TUNER] = ENOTTY; },
         "/dev/video0: cannot read tuner 0 (VIDIOC_G_TUNER: Inappropriate ioctl for device)"},
        {"not V4L2", [] { vivid.failing[VIDIOC_QUERYCAP] = ENOTTY; },
         "/dev/video0: not a V4L2 device (VIDIOC_QUERYCAP: Inappropriate ioctl for device)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vivid = FakeVivid{};
        c.breakIt();
        std::string why;
        EXPECT_FALSE(OpenIt(why));
        EXPECT_EQ(why, c.why);
        EXPECT_FALSE(audio.IsOpen());
        EXPECT_EQ(vivid.opened, vivid.closed);
    }
}

TEST_F(TunerAudioTest, AFailingReadIsSaidOnceAndAVanishedDeviceSaysSo) {
    std::string why;
    ASSERT_TRUE(OpenIt(why)) << why;
    vivid.failing[VIDIOC_G_TUNER] = ENODEV;
    VideoTunerAudio::Heard heard;
    EXPECT_FALSE(audio.Hear(heard, why));
    EXPECT_EQ(why, "/dev/video0: cannot read its tuner (VIDIOC_G_TUNER: the device is gone)");
    EXPECT_FALSE(audio.Hear(heard, why));
    EXPECT_EQ(why, "");
    std::uint32_t kept = 0;
    EXPECT_FALSE(audio.SetAudmode(V4L2_TUNER_MODE_MONO, kept, why));
    EXPECT_EQ(why, "");  // the same failure, already said
    EXPECT_EQ(vivid.sets, 0);
}

TEST(SoundModes, EachModeHasWhatTheStationCarriesAndAnAudmode) {
    const Subchannels mono = Subchannels::FromBits(V4L2_TUNER_SUB_MONO);
    const Subchannels stereo = Subchannels::FromBits(V4L2_TUNER_SUB_STEREO);
    const Subchannels bilingual = Subchannels::FromBits(V4L2_TUNER_SUB_LANG1 | V4L2_TUNER_SUB_LANG2);
    const Subchannels sap = Subchannels::FromBits(V4L2_TUNER_SUB_MONO | V4L2_TUNER_SUB_SAP);
    const Subchannels none = Subchannels::FromBits(0);
    struct Case {
        const char* mode;
        bool mono, stereo, bilingual, sap;
        std::uint32_t onStereo, onBilingual;
    } cases[] = {
        {"auto", true, true, true, true, V4L2_TUNER_MODE_STEREO, V4L2_TUNER_MODE_LANG1},
        {"mono", true, true, true, true, V4L2_TUNER_MODE_MONO, V4L2_TUNER_MODE_MONO},
        {"stereo", false, true, false, false, V4L2_TUNER_MODE_STEREO, V4L2_TUNER_MODE_STEREO},
        {"lang1", false, false, true, true, V4L2_TUNER_MODE_LANG1, V4L2_TUNER_MODE_LANG1},
        {"lang2", false, false, true, true, V4L2_TUNER_MODE_LANG2, V4L2_TUNER_MODE_LANG2},
        {"both", false, false, true, false, V4L2_TUNER_MODE_LANG1_LANG2, V4L2_TUNER_MODE_LANG1_LANG2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::optional<SoundMode> mode = SoundModeNamed(c.mode);
        ASSERT_TRUE(mode);
        EXPECT_STREQ(SoundModeName(*mode), c.mode);
        EXPECT_EQ(mono.Has(*mode), c.mono);
        EXPECT_EQ(stereo.Has(*mode), c.stereo);
        EXPECT_EQ(bilingual.Has(*mode), c.bilingual);
        EXPECT_EQ(sap.Has(*mode), c.sap);
        EXPECT_EQ(AudmodeFor(*mode, stereo), c.onStereo);
        EXPECT_EQ(AudmodeFor(*mode, bilingual), c.onBilingual);
        if (*mode != SoundMode::Auto) {
            EXPECT_EQ(ModeOfAudmode(AudmodeFor(*mode, none)), mode);
        }
    }
    EXPECT_FALSE(SoundModeNamed("Stereo"));
    EXPECT_FALSE(SoundModeNamed(""));
    EXPECT_FALSE(ModeOfAudmode(5));
    EXPECT_STREQ(SoundName(none.Sound()), "unknown");
    EXPECT_STREQ(SoundName(sap.Sound()), "sap");
}

}  // namespace
}  // namespace rastel
