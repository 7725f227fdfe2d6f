// The sound room's tuner audio: what a station carries and the mode it plays,
// on a fake video node that answers as the kernel's vivid does for its TV
// tuner (fake_vivid_tuner.h says what it mirrors), and on drivers that
// misbehave.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "fake_vivid_tuner.h"
#include "sound/tuner_audio.h"

namespace rastel {
namespace {

using testing::vivid;

// Stores the frequency in sixteenths of a MHz, rounded to the nearest, which are the 62.5 kHz
// units V4L2 uses for a television tuner: 175.25 MHz becomes 2804 and 511.5 MHz becomes 8184.
void SetMhz(double mhz) { vivid.freq = static_cast<std::uint32_t>(mhz * 16 + 0.5); }

class TunerAudioTest : public ::testing::Test {
protected:
    // The fake is one global shared by every test here, so each test starts from a freshly built
    // one rather than from what the last test left.
    void SetUp() override { vivid = testing::FakeVividTuner{}; }
    bool OpenIt(std::string& why) { return audio.Open("/dev/video0", why); }
    // Built on the fake's system, so what Open, Hear and SetAudmode reach is steered only through
    // the global vivid that the tests set.
    VideoTunerAudio audio{testing::FakeVividSys()};
};

struct SoundCase {
    const char* name;
    double mhz;
    bool ntscM;
    StationSound sound;
};

// Each case tunes the fake and sets or clears NTSC-M, then reads what is heard. A quarter MHz off
// a channel still counts as the station, half a MHz off drops it to mono, and between channels
// nothing is carried.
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
    // The ASSERT inside the loop stops at the first case whose read fails, and SCOPED_TRACE names
    // that case.
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetMhz(c.mhz);
        vivid.ntscM = c.ntscM;
        VideoTunerAudio::Heard heard;
        ASSERT_TRUE(audio.Hear(heard, why)) << why;
        EXPECT_EQ(heard.Sound, c.sound) << SoundName(heard.Sound);
        // What the tuner can do does not depend on the station: all three flags hold in every
        // case.
        EXPECT_TRUE(heard.CanStereo && heard.CanLang1 && heard.CanLang2);
        // Nothing sets a mode in this test, so the default audmode reads back as stereo whatever
        // the station carries.
        EXPECT_EQ(heard.Audmode, static_cast<std::uint32_t>(V4L2_TUNER_MODE_STEREO));
    }
}

TEST_F(TunerAudioTest, EachModeIsKeptAndReadBackAndAHigherOneRefusedNamingTheDevice) {
    std::string why;
    ASSERT_TRUE(OpenIt(why)) << why;
    // A mono station is chosen to show that the mode asked for is stored even where the station
    // cannot carry it.
    SetMhz(217.25);  // mono: vivid keeps the mode all the same
    // Walks the V4L2 audmodes from MONO (0) to LANG1_LANG2 (4), five values. Each one set must be
    // returned as kept with no reason, then read back by Hear.
    for (std::uint32_t mode = V4L2_TUNER_MODE_MONO; mode <= V4L2_TUNER_MODE_LANG1_LANG2; ++mode) {
        // Starts at 99 so that a call which never writes it is caught.
        std::uint32_t kept = 99;
        ASSERT_TRUE(audio.SetAudmode(mode, kept, why)) << why;
        EXPECT_EQ(kept, mode);
        EXPECT_EQ(why, "");
        VideoTunerAudio::Heard heard;
        ASSERT_TRUE(audio.Hear(heard, why));
        EXPECT_EQ(heard.Audmode, mode);
    }
    std::uint32_t kept = 99;
    // 5 is one past LANG1_LANG2: the fake refuses it with EINVAL, kept stays 99, and the fake
    // still holds the last mode accepted.
    EXPECT_FALSE(audio.SetAudmode(5, kept, why));
    EXPECT_EQ(why, "/dev/video0: the driver refused audmode 5 (VIDIOC_S_TUNER: Invalid argument)");
    EXPECT_EQ(kept, 99U);
    EXPECT_EQ(vivid.audmode, static_cast<std::uint32_t>(V4L2_TUNER_MODE_LANG1_LANG2));
    // A refusal is the listener's to hear each time they ask.
    EXPECT_FALSE(audio.SetAudmode(5, kept, why));
    EXPECT_NE(why, "");
}

// keepsStereoOnly makes the fake store stereo whatever it is asked. SetAudmode still succeeds, but
// it returns the mode actually kept and a reason naming both modes.
TEST_F(TunerAudioTest, ADriverThatKeepsAnotherModeSaysWhichItKept) {
    vivid.keepsStereoOnly = true;
    std::string why;
    ASSERT_TRUE(OpenIt(why)) << why;
    std::uint32_t kept = 0;
    EXPECT_TRUE(audio.SetAudmode(V4L2_TUNER_MODE_LANG2, kept, why));
    EXPECT_EQ(kept, static_cast<std::uint32_t>(V4L2_TUNER_MODE_STEREO));
    EXPECT_EQ(why, "/dev/video0: the driver kept stereo for lang2");
}

// Each case resets the fake and breaks one thing in it. Open must fail with exactly that reason,
// stay closed, and have closed every descriptor it opened.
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
        // SetUp runs once per test, not once per case, so each case resets the fake itself.
        vivid = testing::FakeVividTuner{};
        c.breakIt();
        std::string why;
        EXPECT_FALSE(OpenIt(why));
        EXPECT_EQ(why, c.why);
        EXPECT_FALSE(audio.IsOpen());
        // Equal counts mean no descriptor was left open on any failing path.
        EXPECT_EQ(vivid.opened, vivid.closed);
    }
}

// Once G_TUNER fails with ENODEV, the first Hear gives the reason. Later calls, Hear or
// SetAudmode, fail with an empty reason so the listener is told only once.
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
    // No set reached the fake after the device was gone.
    EXPECT_EQ(vivid.sets, 0);
}

// Has tells whether a station carrying those subchannels can give a mode. AudmodeFor turns a mode
// into the audmode to set: auto gives STEREO on a stereo station and LANG1 on a bilingual one,
// while mono gives MONO on either.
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
        // Auto is left out of the round trip. Every other mode must come back from its audmode
        // even with no subchannels to go on.
        if (*mode != SoundMode::Auto) {
            EXPECT_EQ(ModeOfAudmode(AudmodeFor(*mode, none)), mode);
        }
    }
    // Names match only in lower case, an empty name matches nothing, and audmode 5 has no mode.
    EXPECT_FALSE(SoundModeNamed("Stereo"));
    EXPECT_FALSE(SoundModeNamed(""));
    EXPECT_FALSE(ModeOfAudmode(5));
    // No subchannel bits give unknown, and mono with SAP gives sap, as the NTSC-M cases above did.
    EXPECT_STREQ(SoundName(none.Sound()), "unknown");
    EXPECT_STREQ(SoundName(sap.Sound()), "sap");
}

}  // namespace
}  // namespace rastel
