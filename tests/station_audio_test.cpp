// The station's sound: what the station tuned carries and the listener's
// mode, through the bridge on a fake video node whose tuner answers as
// vivid's does (fake_vivid_tuner.h: the channel number of the frequency,
// modulo 3 under PAL: mono, stereo, two languages), and over I2C, where
// television's sound is not to be had.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "config/config_file.h"
#include "fake_vivid_tuner.h"
#include "fakes.h"
#include "sim/station_model.h"
#include "station/station.h"

namespace rastel {
namespace {

using testing::vivid;

// Keeps every line the station says, in order and whatever its severity, so a test can compare the
// exact lines and count any repeats.
struct Face : StationFace {
    std::vector<std::string> said;
    void Say(Severity, const std::string& text) override { said.push_back(text); }
};

using Outcome = RemoteTarget::Outcome;

// Builds a started station whose tuner sound comes from the vivid fake. Members are constructed in
// declaration order, so bus, view, dialogs and face exist before station takes references to bus
// and dialogs, and the station is destroyed first.
struct Rig {
    explicit Rig(std::optional<SoundMode> mode, bool bridge = true) : station(bus, dialogs, Settings(mode, bridge)) {
        // vivid is one shared object that outlives each rig, so it is reset here to drop any
        // audmode, set count or failing call a previous test left.
        vivid = testing::FakeVividTuner{};
        // The fake tuner answers with whatever frequency the bus's PLL last received, so the sound
        // it reports follows each TuneTo.
        vivid.tunedMhz = [this] { return bus.pll.TunedMHz(); };
        // Given before FindTuner and StartUp, which then run with the fake's system calls already
        // in place.
        station.SetTunerAudioSystem(testing::FakeVividSys());
        station.Attach(&view, &face);
        EXPECT_TRUE(station.FindTuner());
        station.StartUp();
    }
    ~Rig() { vivid.tunedMhz = nullptr; }  // the bus goes with the rig
    // Without the bridge the settings keep their default driver, which leaves the station on I2C
    // alone, as the I2C sound test needs.
    static StationSettings Settings(std::optional<SoundMode> mode, bool bridge) {
        StationSettings s;
        if (bridge) s.driver = "librastel-v4l2.so";
        s.picture.device = "/dev/video0";
        s.picture.named = false;  // no picture: the real /dev/video0 stays out of it
        s.soundMode = mode;
        return s;
    }
    // Tunes and requires Done, then reads the sound the tuner reports there; each call is one new
    // station for the set counts the tests check.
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

// With lang2 chosen, the bilingual E5 plays lang2 and says nothing. The mono E11 and the stereo 26
// each get one line, and the chosen mode survives both, so it applies again at the next bilingual
// station.
TEST(StationSound, TheListenersModeIsKeptAcrossStationsAndWhatOneLacksIsSaidOnce) {
    Rig rig(SoundMode::Lang2);
    EXPECT_EQ(rig.At(175.25), StationSound::Bilingual);  // E5
    EXPECT_EQ(vivid.audmode, static_cast<std::uint32_t>(V4L2_TUNER_MODE_LANG2));
    EXPECT_EQ(rig.face.said, std::vector<std::string>{});
    EXPECT_EQ(rig.At(217.25), StationSound::Mono);  // E11
    // A second look at the same station reads the sound again but adds no line to said.
    EXPECT_EQ(rig.station.SoundNow(), StationSound::Mono);  // a status poll: said already
    EXPECT_EQ(rig.At(511.25), StationSound::Stereo);  // E26
    EXPECT_EQ(rig.face.said,
              (std::vector<std::string>{"sound: E11 (217.25 MHz) carries mono, no lang2; lang2 stays chosen for the stations that carry it",
                                        "sound: 26 (511.25 MHz) carries stereo, no lang2; lang2 stays chosen for the stations that carry it"}));
    EXPECT_EQ(rig.station.SoundModePlayed(), SoundMode::Lang2);
    EXPECT_EQ(rig.station.ListenerSoundMode(), SoundMode::Lang2);
    // Set once for each new station, not at each look.
    EXPECT_EQ(vivid.sets, 3);
}

// Auto becomes a concrete card mode per station: lang1 for two languages, stereo for stereo. A
// frequency with no sound carrier reads Unknown and is not reported as lacking anything.
TEST(StationSound, AutoTakesTheFirstOfTwoLanguagesAndStereoElsewhere) {
    Rig rig(SoundMode::Auto);
    EXPECT_EQ(rig.At(175.25), StationSound::Bilingual);
    EXPECT_EQ(vivid.audmode, static_cast<std::uint32_t>(V4L2_TUNER_MODE_LANG1));
    EXPECT_EQ(rig.At(511.25), StationSound::Stereo);
    EXPECT_EQ(vivid.audmode, static_cast<std::uint32_t>(V4L2_TUNER_MODE_STEREO));
    EXPECT_EQ(rig.At(178.25), StationSound::Unknown);  // between vivid's channels: no sound carrier
    EXPECT_EQ(rig.face.said, std::vector<std::string>{});
}

// With no mode in the settings the station never issues VIDIOC_S_TUNER, and SoundModePlayed reads
// the card's own LANG1_LANG2 back as Both.
TEST(StationSound, WithoutAModeChosenTheCardKeepsItsOwn) {
    Rig rig(std::nullopt);
    vivid.audmode = V4L2_TUNER_MODE_LANG1_LANG2;
    EXPECT_EQ(rig.At(175.25), StationSound::Bilingual);
    EXPECT_EQ(rig.At(217.25), StationSound::Mono);
    EXPECT_EQ(vivid.sets, 0);
    EXPECT_EQ(rig.station.SoundModePlayed(), SoundMode::Both);
    EXPECT_EQ(rig.face.said, std::vector<std::string>{});
}

// SetSoundMode writes the card at once, even on a station that lacks the mode, and says the lack.
// The mode then holds on the bilingual E5. A driver refusal returns Failed, with a line naming the
// device, the mode, the ioctl and the error text.
TEST(StationSound, AModeSetIsSetAtOnceAndARefusalIsSaidNamingTheDevice) {
    Rig rig(std::nullopt);
    EXPECT_EQ(rig.At(217.25), StationSound::Mono);
    EXPECT_EQ(rig.station.SetSoundMode(SoundMode::Both), Outcome::Done);
    EXPECT_EQ(vivid.audmode, static_cast<std::uint32_t>(V4L2_TUNER_MODE_LANG1_LANG2));
    EXPECT_EQ(rig.face.said,
              std::vector<std::string>{"sound: E11 (217.25 MHz) carries mono, no both; both stays chosen for the stations that carry it"});
    EXPECT_EQ(rig.At(175.25), StationSound::Bilingual);
    EXPECT_EQ(vivid.audmode, static_cast<std::uint32_t>(V4L2_TUNER_MODE_LANG1_LANG2));
    // failing is keyed by ioctl request: from here on, each VIDIOC_S_TUNER fails with EINVAL.
    vivid.failing[VIDIOC_S_TUNER] = EINVAL;
    rig.face.said.clear();
    EXPECT_EQ(rig.station.SetSoundMode(SoundMode::Mono), Outcome::Failed);
    EXPECT_EQ(rig.face.said,
              std::vector<std::string>{"sound: /dev/video0: the driver refused mono (VIDIOC_S_TUNER: Invalid argument)"});
}

// Without the bridge no sound is read or set: SoundNow is Unknown, nothing is reported as played,
// and two refused SetSoundMode calls yield a single line that names the bridge.
TEST(StationSound, OverI2cTelevisionsSoundIsUnknownAndNoModeCanBeSet) {
    Rig rig(SoundMode::Lang2, false);
    EXPECT_EQ(rig.At(175.25), StationSound::Unknown);
    EXPECT_EQ(rig.station.SoundModePlayed(), std::nullopt);
    EXPECT_EQ(rig.station.SetSoundMode(SoundMode::Stereo), Outcome::Failed);
    EXPECT_EQ(rig.station.SetSoundMode(SoundMode::Stereo), Outcome::Failed);
    EXPECT_EQ(rig.face.said,
              std::vector<std::string>{"sound: stereo cannot be set over I2C: the card's sound decoder is reached only "
                                       "through the V4L2 bridge (I2C=librastel-v4l2.so)"});
    EXPECT_EQ(vivid.sets, 0);
}

// A survey reads each station's sound as text without setting the card or saying anything, even
// with lang2 chosen and two of the stations lacking it.
TEST(StationSound, EachStationOfTheSurveyWithWhatItCarriesAndNothingSaidOrSet) {
    Rig rig(SoundMode::Lang2);
    sim::StationModel model{{175.25, 217.25, 511.25}};
    rig.bus.status = [&](double mhz) { return model.StatusByte(mhz, true, false); };
    const std::optional<SurveyResult> result = rig.station.RunSurvey(0);
    ASSERT_TRUE(result);
    std::vector<std::string> found;
    for (const SurveyStation& s : result->stations) found.push_back(s.Name() + " " + s.sound);
    EXPECT_EQ(found, (std::vector<std::string>{"E5 bilingual", "E11 mono", "26 stereo"}));
    EXPECT_EQ(vivid.sets, 0);
    EXPECT_EQ(rig.face.said, std::vector<std::string>{});
}

// An empty file leaves the mode unset and a known name sets it. An unknown name, such as Loud,
// leaves it unset with one warning.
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
        // With an empty request, only the ini text decides the mode.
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
