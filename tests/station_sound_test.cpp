// The station's sound: its lease on the loop, muted from before each change
// of frequency to after it (the loop and the card's own mute), for
// television and the radio alike, and one line for a sound that cannot be
// had or that ends; on devices of the test's, running on their own thread.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <thread>

#include "config/config_file.h"
#include "fake_sound.h"
#include "fakes.h"
#include "station/station.h"
#include "sys/sys_calls.h"
#include "tuner/tuner_types.h"

namespace rastel {
namespace {

using namespace std::chrono_literals;
using Outcome = RemoteTarget::Outcome;

using testing::Opener;
using Devices = testing::SoundDevices;

// The card's video node as the bridge reaches it: a mute control whose
// value the test reads at each transfer.
std::atomic<int> cardMute{0};
std::atomic<int> cardNodeOpen{0};
std::atomic<bool> cardHasMute{true};
constexpr int kCardFd = 99;
const driver::SysCalls kCardNode{
    [](const char*, int) { return ++cardNodeOpen, kCardFd; },
    [](int, unsigned long request, void* argument) -> int {
        if (request == VIDIOC_QUERYCTRL) {
            auto* q = static_cast<v4l2_queryctrl*>(argument);
            if (q->id != V4L2_CID_AUDIO_MUTE || !cardHasMute) return errno = EINVAL, -1;
            q->type = V4L2_CTRL_TYPE_BOOLEAN;
            return 0;
        }
        auto* c = static_cast<v4l2_control*>(argument);
        if (c->id != V4L2_CID_AUDIO_MUTE) return errno = EINVAL, -1;
        if (request == VIDIOC_G_CTRL) return c->value = cardMute, 0;
        if (request == VIDIOC_S_CTRL) return cardMute = c->value, 0;
        return errno = ENOTTY, -1;
    },
    [](int) { return --cardNodeOpen, 0; },
};

struct RecordingFace : StationFace {
    std::vector<std::string> said;
    void Say(Severity, const std::string& text) override { said.push_back(text); }
};

// Waits at most ten seconds for the loop to have come to a gain.
bool GainComesTo(const Station::SoundLease& lease, double gain) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
        if (lease.Stats().gain == gain && lease.Stats().periods > 0) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

class StationSpeakers : public ::testing::Test {
protected:
    // On a kernel type with FM (the FM1216ME MK3), through the bridge, so
    // both television and the radio tune over the bus and the card has its mute.
    StationSettings Settings() {
        StationSettings settings;
        settings.tuner.type = TunerTypeNumbered(38);
        settings.driver = "librastel-v4l2.so";
        settings.picture.device = "/dev/video7";
        settings.speakers.capture = "hw:CARD=SAA7134,DEV=0";
        return settings;
    }
    void SetUp() override {
        cardMute = 0;
        cardNodeOpen = 0;
        cardHasMute = true;
        bus.answering = {0xC0, 0x86};
    }
    testing::FakeBus bus;
    testing::RecordingDialogs dialogs;
    RecordingFace face;
    Devices devices;
};

// At every four-byte message to the tuner the output is silent and the
// card muted (through the bridge); after each action both are back as they
// were. The radio over the bus, without the bridge: the card's node is
// never opened there.
struct Action {
    const char* name;
    std::function<Outcome(Station&)> run;
};

TEST_F(StationSpeakers, MutedAtEveryMessageThatChangesTheFrequency) {
    const Action television[] = {
        {"a tune", [](Station& s) { return s.TuneTo(203.25); }},
        {"a band button", [](Station& s) { return s.PressBandButton(1); }},
        {"a step", [](Station& s) { return s.Step(StepButton::Up); }},
        {"a channel", [](Station& s) { return s.PickChannel(5); }},
        {"a search", [](Station& s) { return s.Search(+1); }},
    };
    const Action radio[] = {
        {"the radio opened and tuned", [](Station& s) { return s.OpenRadio() ? s.RadioTune(98.5) : Outcome::Failed; }},
        {"a radio step", [](Station& s) { return s.RadioStep(3); }},
        {"a radio search", [](Station& s) {
             std::optional<RadioStation> found;
             return s.RadioSearch(true, found);
         }},
        {"the radio closed", [](Station& s) {
             s.CloseRadio();
             return Outcome::Done;
         }},
    };
    for (const bool bridge : {true, false}) {
        SCOPED_TRACE(bridge ? "television through the bridge" : "the radio over the bus");
        StationSettings settings = Settings();
        if (!bridge) settings.driver = "librastel-sim.so";
        Station station(bus, dialogs, settings);
        station.Attach(nullptr, &face);
        station.SetSoundDevices(Opener(devices), &kCardNode);
        ASSERT_TRUE(station.FindTuner());
        station.StartUp();
        std::string why;
        std::unique_ptr<Station::SoundLease> lease = station.LeaseSound(nullptr, why);
        ASSERT_TRUE(lease) << why;
        EXPECT_EQ(devices.captureName, "hw:CARD=SAA7134,DEV=0");
        EXPECT_EQ(devices.playbackName, "default");
        EXPECT_EQ(cardNodeOpen, bridge ? 1 : 0);
        ASSERT_TRUE(GainComesTo(*lease, 1.0));

        int messages = 0, heard = 0, cardOpen = 0;
        bus.fails = [&](const testing::Transfer& t) {
            if (t.readCount == 0 && t.data.size() == 4 && (t.address & 0xF8) == 0xC0) {
                ++messages;
                if (lease->Stats().gain != 0.0) ++heard;
                if (cardMute != 1) ++cardOpen;
            }
            return false;
        };
        for (const Action& a : bridge ? std::span<const Action>(television) : std::span<const Action>(radio)) {
            SCOPED_TRACE(a.name);
            messages = heard = cardOpen = 0;
            const Outcome outcome = a.run(station);
            EXPECT_TRUE(outcome == Outcome::Done || outcome == Outcome::Stopped) << static_cast<int>(outcome);
            EXPECT_GT(messages, 0) << "no message reached the tuner";
            EXPECT_EQ(heard, 0) << "heard at " << heard << " of " << messages << " messages";
            if (bridge) {
                EXPECT_EQ(cardOpen, 0) << "the card unmuted at " << cardOpen << " of " << messages << " messages";
            }
            EXPECT_EQ(cardMute, 0) << "the card left muted";
            EXPECT_TRUE(GainComesTo(*lease, 1.0)) << "the sound did not come back";
        }
        // A status poll changes no frequency: nothing is muted for it.
        bus.fails = [&](const testing::Transfer&) {
            if (lease->Stats().gain == 0.0) ++heard;
            return false;
        };
        heard = 0;
        if (bridge) {
            EXPECT_TRUE(station.ReadStatus());
        } else {
            EXPECT_TRUE(station.OpenRadio());
            EXPECT_TRUE(station.RadioSignalNow());
        }
        EXPECT_EQ(heard, 0);
        EXPECT_TRUE(face.said.empty()) << face.said.front();
        lease.reset();
        bus.fails = nullptr;
        EXPECT_EQ(cardNodeOpen, 0) << "the card's node was kept";
    }
}

// The listener's mute and volume are the station's: kept across a tune and
// by the next lease, and the card's own mute, set by the user, stays.
TEST_F(StationSpeakers, TheListenersMuteOutlastsTheTunesOwn) {
    StationSettings settings = Settings();
    settings.speakers.volume = 50;
    Station station(bus, dialogs, settings);
    station.Attach(nullptr, &face);
    station.SetSoundDevices(Opener(devices), &kCardNode);
    ASSERT_TRUE(station.FindTuner());
    station.StartUp();
    EXPECT_EQ(station.SoundVolume(), 50);
    std::string why;
    auto lease = station.LeaseSound(nullptr, why);
    ASSERT_TRUE(lease) << why;
    ASSERT_TRUE(GainComesTo(*lease, VolumeGain(50)));
    station.SetSoundMuted(true);
    ASSERT_TRUE(GainComesTo(*lease, 0.0));
    cardMute = 1;
    EXPECT_EQ(station.TuneTo(203.25), Outcome::Done);
    EXPECT_EQ(cardMute, 1) << "the user's own mute on the card was undone";
    EXPECT_EQ(lease->Stats().gain, 0.0);
    EXPECT_TRUE(station.SoundMuted());
    lease.reset();
    auto again = station.LeaseSound(nullptr, why);
    ASSERT_TRUE(again) << why;
    ASSERT_TRUE(GainComesTo(*again, 0.0));
    station.SetSoundMuted(false);
    station.SetSoundVolume(150);
    EXPECT_EQ(station.SoundVolume(), 100);
    EXPECT_TRUE(GainComesTo(*again, 1.0));
}

// The first lease opens the devices, the next joins them, the last one let
// go closes them.
TEST_F(StationSpeakers, OpenWhileALeaseHoldsIt) {
    Station station(bus, dialogs, Settings());
    station.Attach(nullptr, &face);
    station.SetSoundDevices(Opener(devices), &kCardNode);
    std::string why;
    auto first = station.LeaseSound(nullptr, why);
    ASSERT_TRUE(first) << why;
    auto second = station.LeaseSound(nullptr, why);
    ASSERT_TRUE(second) << why;
    EXPECT_EQ(devices.opened, 2);
    EXPECT_TRUE(station.SoundPlaying());
    first.reset();
    EXPECT_TRUE(station.SoundPlaying());
    EXPECT_EQ(devices.closed, 0);
    second.reset();
    EXPECT_FALSE(station.SoundPlaying());
    EXPECT_EQ(devices.closed, 2);
    EXPECT_EQ(cardNodeOpen, 0);
}

// A card that vanishes while playing: its taker is told, the face hears
// one line naming the device, and tuning goes on without the sound.
TEST_F(StationSpeakers, AVanishingCardEndsTheSoundAndTuningGoesOn) {
    Station station(bus, dialogs, Settings());
    station.Attach(nullptr, &face);
    station.SetSoundDevices(Opener(devices), &kCardNode);
    ASSERT_TRUE(station.FindTuner());
    station.StartUp();
    std::mutex mutex;
    std::condition_variable over;
    int ended = 0;
    std::string why;
    auto lease = station.LeaseSound(
        [&] {
            {
                const std::lock_guard lock(mutex);
                ++ended;
            }
            over.notify_all();
        },
        why);
    ASSERT_TRUE(lease) << why;
    ASSERT_TRUE(GainComesTo(*lease, 1.0));
    EXPECT_FALSE(station.SoundEnded());
    devices.gone = true;
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(over.wait_for(lock, 10s, [&] { return ended > 0; }));
    }
    EXPECT_EQ(station.TuneTo(203.25), Outcome::Done);
    EXPECT_TRUE(station.SoundEnded());
    EXPECT_EQ(station.Step(StepButton::Up), Outcome::Done);
    ASSERT_EQ(face.said.size(), 1u);
    EXPECT_EQ(face.said[0],
              "the sound has ended: hw:CARD=SAA7134,DEV=0 (capture): the sound device is gone (No such device); "
              "tuning goes on without it");
    EXPECT_EQ(lease->Lost(), "hw:CARD=SAA7134,DEV=0 (capture): the sound device is gone (No such device)");
    EXPECT_FALSE(station.SoundPlaying());
    EXPECT_EQ(ended, 1);
    // The card back: a new lease starts the sound anew, on devices let go
    // by the loop that ended.
    devices.gone = false;
    auto again = station.LeaseSound(nullptr, why);
    ASSERT_TRUE(again) << why;
    EXPECT_EQ(devices.opened, 4);
    EXPECT_EQ(devices.closed, 2);
    EXPECT_TRUE(station.SoundPlaying());
    EXPECT_NE(lease->Lost(), "") << "the old lease forgot why its sound ended";
    EXPECT_EQ(again->Lost(), "");
    EXPECT_EQ(face.said.size(), 1u);
}

// Sound that cannot be had: one line, said once however often it is asked
// for, naming the device or the node, and nothing kept open.
TEST_F(StationSpeakers, OneLineForSoundThatCannotBeHad) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(::testing::TempDir()) / "station_sound_sysfs";
    fs::remove_all(root);
    fs::create_directories(root / "sys/class/video4linux");
    const struct {
        const char* name;
        std::optional<std::string> capture;
        int refuse;
        std::string line;
    } cases[] = {
        {"a busy card", "hw:CARD=SAA7134,DEV=0", -EBUSY,
         "no sound: hw:CARD=SAA7134,DEV=0 (capture): device busy: another program holds it"},
        {"no card beside the video node", std::nullopt, 0, "set Capture= in [Sound] of ~/.config/ativideo.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StationSettings settings = Settings();
        settings.speakers.capture = c.capture;
        Station station(bus, dialogs, settings);
        RecordingFace said;
        station.Attach(nullptr, &said);
        devices.refuse = c.refuse;
        station.SetSoundDevices(Opener(devices), &kCardNode, root.string());
        std::string why;
        EXPECT_FALSE(station.LeaseSound(nullptr, why));
        EXPECT_FALSE(station.LeaseSound(nullptr, why));
        ASSERT_EQ(said.said.size(), 1u);
        EXPECT_NE(said.said[0].find(c.line), std::string::npos) << said.said[0];
        EXPECT_EQ(said.said[0].rfind("no sound: ", 0), 0u) << said.said[0];
        EXPECT_FALSE(station.SoundPlaying());
        EXPECT_EQ(devices.opened, devices.closed);
        EXPECT_EQ(cardNodeOpen, 0);
    }
    fs::remove_all(root);
}

TEST(StationSpeakerSettings, TheSoundSectionTyped) {
    const struct {
        const char* name;
        std::string text;
        std::optional<std::string> capture;
        std::string playback;
        int volume;
        std::size_t warnings;
    } cases[] = {
        {"nothing set", "", std::nullopt, "default", 100, 0},
        {"each key", "[Sound]\nCapture=hw:CARD=Loopback,DEV=1\nPlayback=plughw:0\nVolume=40\n", "hw:CARD=Loopback,DEV=1",
         "plughw:0", 40, 0},
        {"a volume above 100", "[Sound]\nVolume=140\n", std::nullopt, "default", 100, 1},
        {"a volume that is no number", "[Sound]\nVolume=loud\n", std::nullopt, "default", 100, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<IniFile> ini = IniFile::Parse(c.text);
        ASSERT_TRUE(ini);
        const StationSettings s = TypeSettings(&*ini, {});
        EXPECT_EQ(s.speakers.capture, c.capture);
        EXPECT_EQ(s.speakers.playback, c.playback);
        EXPECT_EQ(s.speakers.volume, c.volume);
        EXPECT_EQ(s.warnings.size(), c.warnings);
    }
}

}  // namespace
}  // namespace rastel
