// The station's sound: what the station tuned carries and the listener's
// mode, through the bridge on a fake video node whose tuner answers as
// vivid's does (its rule is written out in sound_mode_test.cpp: the channel
// number of the frequency, modulo 3 under PAL: mono, stereo, two languages),
// and over I2C, where television's sound is not to be had.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "config/config_file.h"
#include "fakes.h"
#include "sim/station_model.h"
#include "station/station.h"

namespace rastel {
namespace {

constexpr int kFd = 71;

struct FakeNode {
    const testing::FakeBus* bus = nullptr;  // the tuner's frequency is what reached its PLL
    std::uint32_t audmode = V4L2_TUNER_MODE_STEREO;
    int refuseSet = 0;  // an errno for every S_TUNER
    int sets = 0;
    std::vector<std::uint32_t> setModes;
} node;

std::uint32_t Rxsubchans() {
    const auto freq = static_cast<std::uint32_t>(std::lround(node.bus->pll.TunedMHz() * 16));
    const std::uint32_t modulus = (freq - 676) % 96;
    if (modulus > 32) return 0;
    if (modulus < 12 || modulus > 20) return V4L2_TUNER_SUB_MONO;
    static constexpr std::uint32_t kByChannel[] = {V4L2_TUNER_SUB_MONO, V4L2_TUNER_SUB_STEREO,
                                                   V4L2_TUNER_SUB_LANG1 | V4L2_TUNER_SUB_LANG2};
    return kByChannel[(freq / 96) % 3];
}

int Open(const char* path, int) { return std::string(path) == "/dev/video0" ? kFd : (errno = ENOENT, -1); }
int Close(int) { return 0; }
int Ioctl(int, unsigned long request, void* argument) {
    switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* cap = static_cast<v4l2_capability*>(argument);
            *cap = {};
            cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_TUNER | V4L2_CAP_AUDIO | V4L2_CAP_STREAMING;
            cap->capabilities = cap->device_caps | V4L2_CAP_DEVICE_CAPS;
            return 0;
        }
        case VIDIOC_G_TUNER: {
            auto* t = static_cast<v4l2_tuner*>(argument);
            *t = {};
            t->type = V4L2_TUNER_ANALOG_TV;
            t->capability = V4L2_TUNER_CAP_NORM | V4L2_TUNER_CAP_STEREO | V4L2_TUNER_CAP_LANG1 | V4L2_TUNER_CAP_LANG2;
            t->audmode = node.audmode;
            t->rxsubchans = Rxsubchans();
            return 0;
        }
        case VIDIOC_S_TUNER: {
            const auto* t = static_cast<const v4l2_tuner*>(argument);
            ++node.sets;
            if (node.refuseSet) return errno = node.refuseSet, -1;
            if (t->audmode > V4L2_TUNER_MODE_LANG1_LANG2) return errno = EINVAL, -1;
            node.audmode = t->audmode;
            node.setModes.push_back(t->audmode);
            return 0;
        }
        default: return errno = ENOTTY, -1;
    }
}

struct Face : StationFace {
    std::vector<std::string> said;
    void Say(Severity, const std::string& text) override { said.push_back(text); }
};

using Outcome = RemoteTarget::Outcome;

struct Rig {
    explicit Rig(std::optional<SoundMode> mode, bool bridge = true) : station(bus, dialogs, Settings(mode, bridge)) {
        node = FakeNode{};
        node.bus = &bus;
        driver::SysCalls sys{};
        sys.open = Open;
        sys.ioctl = Ioctl;
        sys.close = Close;
        station.SetTunerAudioSystem(sys);
        station.Attach(&view, &face);
        EXPECT_TRUE(station.FindTuner());
        station.StartUp();
    }
    static StationSettings Settings(std::optional<SoundMode> mode, bool bridge) {
        StationSettings s;
        if (bridge) s.driver = "librastel-v4l2.so";
        s.picture.device = "/dev/video0";
        s.picture.named = false;  // no picture: the real /dev/video0 stays out of it
        s.soundMode = mode;
        return s;
    }
    StationSound At(double mhz) {
        EXPECT_EQ(station.TuneTo(mhz), Outcome::Done);
        return station.SoundNow();
    }
    testing::FakeBus bus;
    testing::RecordingView view;
    testing::RecordingDialogs dialogs;
    Face face;
    Station station;
};

TEST(StationSound, TheListenersModeIsKeptAcrossStationsAndWhatOneLacksIsSaidOnce) {
    Rig rig(SoundMode::Lang2);
    EXPECT_EQ(rig.At(175.25), StationSound::Bilingual);  // E5
    EXPECT_EQ(node.audmode, static_cast<std::uint32_t>(V4L2_TUNER_MODE_LANG2));
    EXPECT_EQ(rig.face.said, std::vector<std::string>{});
    EXPECT_EQ(rig.At(217.25), StationSound::Mono);  // E11
    EXPECT_EQ(rig.station.SoundNow(), StationSound::Mono);  // a status poll: said already
    EXPECT_EQ(rig.At(511.25), StationSound::Stereo);  // E26
    EXPECT_EQ(rig.face.said,
              (std::vector<std::string>{"sound: E11 (217.25 MHz) carries mono, no lang2; lang2 stays chosen for the stations that carry it",
                                        "sound: 26 (511.25 MHz) carries stereo, no lang2; lang2 stays chosen for the stations that carry it"}));
    EXPECT_EQ(rig.station.SoundModePlayed(), SoundMode::Lang2);
    EXPECT_EQ(rig.station.ListenerSoundMode(), SoundMode::Lang2);
    // Set once for each new station, not at each look.
    EXPECT_EQ(node.sets, 3);
}

TEST(StationSound, AutoTakesTheFirstOfTwoLanguagesAndStereoElsewhere) {
    Rig rig(SoundMode::Auto);
    EXPECT_EQ(rig.At(175.25), StationSound::Bilingual);
    EXPECT_EQ(node.audmode, static_cast<std::uint32_t>(V4L2_TUNER_MODE_LANG1));
    EXPECT_EQ(rig.At(511.25), StationSound::Stereo);
    EXPECT_EQ(node.audmode, static_cast<std::uint32_t>(V4L2_TUNER_MODE_STEREO));
    EXPECT_EQ(rig.At(178.25), StationSound::Unknown);  // between vivid's channels: no sound carrier
    EXPECT_EQ(rig.face.said, std::vector<std::string>{});
}

TEST(StationSound, WithoutAModeChosenTheCardKeepsItsOwn) {
    Rig rig(std::nullopt);
    node.audmode = V4L2_TUNER_MODE_LANG1_LANG2;
    EXPECT_EQ(rig.At(175.25), StationSound::Bilingual);
    EXPECT_EQ(rig.At(217.25), StationSound::Mono);
    EXPECT_EQ(node.sets, 0);
    EXPECT_EQ(rig.station.SoundModePlayed(), SoundMode::Both);
    EXPECT_EQ(rig.face.said, std::vector<std::string>{});
}

TEST(StationSound, AModeSetIsSetAtOnceAndARefusalIsSaidNamingTheDevice) {
    Rig rig(std::nullopt);
    EXPECT_EQ(rig.At(217.25), StationSound::Mono);
    EXPECT_EQ(rig.station.SetSoundMode(SoundMode::Both), Outcome::Done);
    EXPECT_EQ(node.audmode, static_cast<std::uint32_t>(V4L2_TUNER_MODE_LANG1_LANG2));
    EXPECT_EQ(rig.face.said,
              std::vector<std::string>{"sound: E11 (217.25 MHz) carries mono, no both; both stays chosen for the stations that carry it"});
    EXPECT_EQ(rig.At(175.25), StationSound::Bilingual);
    EXPECT_EQ(node.audmode, static_cast<std::uint32_t>(V4L2_TUNER_MODE_LANG1_LANG2));
    node.refuseSet = EINVAL;
    rig.face.said.clear();
    EXPECT_EQ(rig.station.SetSoundMode(SoundMode::Mono), Outcome::Failed);
    EXPECT_EQ(rig.face.said,
              std::vector<std::string>{"sound: /dev/video0: the driver refused mono (VIDIOC_S_TUNER: Invalid argument)"});
}

TEST(StationSound, OverI2cTelevisionsSoundIsUnknownAndNoModeCanBeSet) {
    Rig rig(SoundMode::Lang2, false);
    EXPECT_EQ(rig.At(175.25), StationSound::Unknown);
    EXPECT_EQ(rig.station.SoundModePlayed(), std::nullopt);
    EXPECT_EQ(rig.station.SetSoundMode(SoundMode::Stereo), Outcome::Failed);
    EXPECT_EQ(rig.station.SetSoundMode(SoundMode::Stereo), Outcome::Failed);
    EXPECT_EQ(rig.face.said,
              std::vector<std::string>{"sound: stereo cannot be set over I2C: the card's sound decoder is reached only "
                                       "through the V4L2 bridge (I2C=librastel-v4l2.so)"});
    EXPECT_EQ(node.sets, 0);
}

TEST(StationSound, EachStationOfTheSurveyWithWhatItCarriesAndNothingSaidOrSet) {
    Rig rig(SoundMode::Lang2);
    sim::StationModel model{{175.25, 217.25, 511.25}};
    rig.bus.status = [&](double mhz) { return model.StatusByte(mhz, true, false); };
    const std::optional<SurveyResult> result = rig.station.RunSurvey(0);
    ASSERT_TRUE(result);
    std::vector<std::string> found;
    for (const SurveyStation& s : result->stations) found.push_back(s.Name() + " " + s.sound);
    EXPECT_EQ(found, (std::vector<std::string>{"E5 bilingual", "E11 mono", "26 stereo"}));
    EXPECT_EQ(node.sets, 0);
    EXPECT_EQ(rig.face.said, std::vector<std::string>{});
}

TEST(StationSound, TheModeInTheSettings) {
    const struct {
        const char* text;
        std::optional<SoundMode> mode;
        const char* warning;
    } cases[] = {
        {"", std::nullopt, nullptr},
        {"[Sound]\nMode=lang2\n", SoundMode::Lang2, nullptr},
        {"[Sound]\nMode=auto\n", SoundMode::Auto, nullptr},
        {"[Sound]\nMode=Loud\n", std::nullopt,
         "Mode=Loud in [Sound] is none of auto, mono, stereo, lang1, lang2 or both; the card plays the mode it was left at"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<IniFile> ini = IniFile::Parse(c.text);
        ASSERT_TRUE(ini);
        const StationSettings s = TypeSettings(&*ini, {});
        EXPECT_EQ(s.soundMode, c.mode);
        if (c.warning) {
            EXPECT_EQ(s.warnings, std::vector<std::string>{c.warning});
        } else {
            EXPECT_EQ(s.warnings, std::vector<std::string>{});
        }
    }
}

}  // namespace
}  // namespace rastel
