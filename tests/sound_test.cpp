// The sound room: the drift rule and the gain's ramp as tables, the card of
// a video device on fake sysfs trees, the pump on devices with clocks of
// their own run in virtual time (drift, stalls, suspends, vanishing
// devices), the loop's thread muted from another, and libasound's own file
// and null devices through a configuration of the test's.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "scoped_env.h"
#include "sound/card_finder.h"
#include "sound/pcm.h"
#include "sound/sound_loop.h"
#include "sound/sound_rules.h"

namespace rastel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// --- the drift rule -------------------------------------------------------

struct DriftSteps {
    // The measured delays fed to Next one after another, and the correction expected from each.
    const char* name;
    std::vector<long> delays;
    std::vector<long> corrections;
};

class DriftRuleSteps : public ::testing::TestWithParam<DriftSteps> {};

// Next returns the frames to drop (positive) or repeat (negative) for one measured delay. For
// example, in the table, 1103 first sets the average three frames past the band, so one frame goes
// and the average falls to 1102. Each later 1103 pulls it up a sixteenth of the gap, and by the
// fifth it is back inside 1100.
TEST_P(DriftRuleSteps, EachMeasureGivesItsCorrection) {
    // Target 1000 frames, band 100, ceiling 500 above the target.
    DriftRule rule(1000, 100, 500);
    std::vector<long> got;
    for (const long d : GetParam().delays) got.push_back(rule.Next(d));
    EXPECT_EQ(got, GetParam().corrections);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriftRuleSteps,
    ::testing::Values(DriftSteps{"AtTheTarget", {1000, 1000, 1000}, {0, 0, 0}},
                      DriftSteps{"WithinTheBand", {1100, 900, 1099}, {0, 0, 0}},
                      // The first measure sets the average; each frame dropped lowers it by one.
                      DriftSteps{"AboveTheBandOneFrameAPeriod", {1103, 1103, 1103, 1103, 1103}, {1, 1, 1, 1, 0}},
                      DriftSteps{"BelowTheBandOneFrameAPeriod", {897, 897, 897, 897, 897}, {-1, -1, -1, -1, 0}},
                      // One stray measure moves the average a sixteenth of the way.
                      DriftSteps{"OneStrayMeasureIsNoDrift", {1000, 1400, 1000, 600, 1000}, {0, 0, 0, 0, 0}},
                      DriftSteps{"ABacklogGoesAtOnce", {1000, 1501, 1000}, {0, 501, 0}},
                      DriftSteps{"ABacklogAtTheStart", {4000, 1000}, {3000, 0}},
                      DriftSteps{"AtTheCeilingStillFrameByFrame", {1500, 1500}, {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The rule closing its own loop: a queue that drifts by a share of a frame
// each period, with noise on every measure, as a card's clock against the
// output's does, and what the rule does to it.
struct DriftRun {
    // Each case runs the rule against a simulated queue that drifts and is measured with noise.
    const char* name;
    double drift;   // frames a period the queue gains (negative: loses)
    long noise;     // each measure off by up to this, either way
    long periods;
};

class DriftRuleHolds : public ::testing::TestWithParam<DriftRun> {};

// Corrections are applied back to the simulated queue. The test requires that each correction is
// at most one frame, the queue stays within the band, the count of corrections matches the drift,
// and no correction goes the wrong way.
TEST_P(DriftRuleHolds, TheQueueStaysAtItsTargetWithOneFrameACorrection) {
    const DriftRun& run = GetParam();
    // The band is half of the 240-frame period, and the ceiling is four periods above the target.
    const long target = 960, band = 120;
    DriftRule rule(target, band, 4 * 240);
    double queue = target;
    std::uint64_t seed = 12345;
    long dropped = 0, repeated = 0, worst = 0;
    for (long i = 0; i < run.periods; ++i) {
        queue += run.drift;
        // A 64-bit linear congruential step, seeded the same each run, so the noise is the same
        // from run to run.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The high bits taken modulo 2*noise+1, less noise, give a value from -noise to +noise.
        // With noise 0 every measure is exact.
        const long noise = run.noise ? static_cast<long>((seed >> 33) % static_cast<std::uint64_t>(2 * run.noise + 1)) - run.noise : 0;
        const long c = rule.Next(std::lround(queue) + noise);
        ASSERT_GE(c, -1) << "at period " << i;
        ASSERT_LE(c, 1) << "a backlog seen where there is drift only, at period " << i;
        // Dropping a frame shortens the queue by one frame; repeating one lengthens it by one.
        if (c > 0) ++dropped, queue -= 1;
        if (c < 0) ++repeated, queue += 1;
        worst = std::max(worst, std::abs(std::lround(queue) - target));
    }
    // The frames the drift adds or removes over the run: 0.024 frames a period for 720000 periods
    // is 17280 frames, each needing one correction.
    const double expected = std::abs(run.drift) * static_cast<double>(run.periods);
    EXPECT_LE(worst, band + 2 + run.noise / 2) << "the queue wandered from its target";
    // The queue may end anywhere within its band, so the count may be off by up to band+2.
    EXPECT_NEAR(static_cast<double>(run.drift > 0 ? dropped : repeated), expected, band + 2);
    EXPECT_EQ(run.drift > 0 ? repeated : dropped, 0) << "corrections both ways on a drift one way";
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriftRuleHolds,
    ::testing::Values(DriftRun{"CardFastBy100ppm", 0.024, 0, 720'000}, DriftRun{"CardSlowBy100ppm", -0.024, 0, 720'000},
                      DriftRun{"CardFastBy100ppmNoisyMeasures", 0.024, 120, 720'000},
                      DriftRun{"OutputFastBy1000ppmNoisyMeasures", -0.24, 120, 200'000},
                      DriftRun{"ClocksAlikeNoisyMeasures", 0.0, 120, 200'000}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the gain's ramp --------------------------------------------------------

struct RampCase {
    const char* name;
    double from, aim;
    long ramp, frames;
    std::int16_t level;     // every sample given
    long settledBy;         // the frame from which the gain stands at aim
    std::int16_t settledAt; // the sample from then on
};

class GainRampCases : public ::testing::TestWithParam<RampCase> {};

// Aim only sets where the gain heads. For a start above zero, twice the ramp's length of frames of
// ones carries the gain there before the test proper begins.
TEST_P(GainRampCases, TheGainGoesWhereItIsAimedWithoutAJump) {
    const RampCase& c = GetParam();
    GainRamp ramp(c.ramp);
    ramp.Aim(c.from);
    if (c.from > 0) {
        std::vector<std::int16_t> warm(static_cast<std::size_t>(4 * c.ramp), 1);
        ramp.Apply(warm.data(), 2 * c.ramp, 2);
    }
    ASSERT_EQ(ramp.Gain(), c.from);
    ramp.Aim(c.aim);
    std::vector<std::int16_t> s(static_cast<std::size_t>(c.frames * 2), c.level);
    ramp.Apply(s.data(), c.frames, 2);
    // The most a sample may change from one frame to the next: for example 10000/240, about 41.7,
    // plus one for rounding.
    const double step = std::abs(static_cast<double>(c.level)) / static_cast<double>(c.ramp);
    // Starts from the level at the starting gain, so the first frame's change is checked too.
    std::int16_t before = static_cast<std::int16_t>(std::lround(c.level * c.from));
    for (long f = 0; f < c.frames; ++f) {
        EXPECT_EQ(s[f * 2], s[f * 2 + 1]) << "channels apart at frame " << f;
        EXPECT_LE(std::abs(s[f * 2] - before), step + 1) << "a jump at frame " << f;
        before = s[f * 2];
        if (f >= c.settledBy) {
            ASSERT_EQ(s[f * 2], c.settledAt) << "not settled at frame " << f;
        }
    }
    // Two frames before settling the sample must still differ, which shows the ramp took its full
    // length. For MuteFromFull, frame 237 is still above zero and frame 239 is 0.
    if (c.settledBy > 0) {
        EXPECT_NE(s[(c.settledBy - 2) * 2], c.settledAt) << "settled before its ramp";
    }
    EXPECT_TRUE(ramp.Settled());
}

// The gain moves 1/ramp a frame, so going from 1 to 0.5 takes 120 frames and settles at frame 119.
// Full-scale negative samples are scaled to zero without overflow.
INSTANTIATE_TEST_SUITE_P(
    Table, GainRampCases,
    ::testing::Values(RampCase{"FullUntouched", 1, 1, 240, 480, -32768, 0, -32768},
                      RampCase{"FadeInFromSilence", 0, 1, 240, 480, 10000, 239, 10000},
                      RampCase{"MuteFromFull", 1, 0, 240, 480, 10000, 239, 0},
                      RampCase{"HalfVolumeInHalfTheRamp", 1, 0.5, 240, 480, 10000, 119, 5000},
                      RampCase{"MutedStaysSilent", 0, 0, 240, 480, 32767, 0, 0},
                      RampCase{"NegativeFullScaleMuted", 1, 0, 240, 480, -32768, 239, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The gain steps before each frame. Over 100 frames, frame 49 is at 0.5 (5000); re-aimed down,
// frame 50 is at 0.49 (4900), and frame 99 reaches 0.
TEST(GainRamp, ReaimedMidwayItTurnsFromWhereItStands) {
    GainRamp ramp(100);
    std::vector<std::int16_t> s(200, 10000);
    ramp.Aim(1);
    ramp.Apply(s.data(), 50, 1);  // halfway up
    EXPECT_DOUBLE_EQ(ramp.Gain(), 0.5);
    ramp.Aim(0);
    ramp.Apply(s.data() + 50, 150, 1);
    EXPECT_EQ(s[49], 5000);
    EXPECT_EQ(s[50], 4900);
    EXPECT_EQ(s[99], 0);
    EXPECT_EQ(s[199], 0);
}

TEST(Volume, PercentToGain) {
    // Percent over 100, held between 0 and 1: -5 gives 0 and 250 gives 1.
    const std::pair<int, double> cases[] = {{-5, 0}, {0, 0}, {1, 0.01}, {50, 0.5}, {100, 1}, {250, 1}};
    for (const auto& [percent, gain] : cases) EXPECT_DOUBLE_EQ(VolumeGain(percent), gain) << percent;
}

struct ChannelCase {
    const char* name;
    unsigned in, out;
    std::vector<std::int16_t> given, wanted;
};

class Channels : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(Channels, ConvertedFrameByFrame) {
    const ChannelCase& c = GetParam();
    const long frames = static_cast<long>(c.given.size() / c.in);
    // Filled with 12345 beforehand, so any sample the conversion fails to write is caught.
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * c.out, 12345);
    ConvertChannels(c.given.data(), c.in, out.data(), c.out, frames);
    EXPECT_EQ(out, c.wanted);
}

// Mono is copied to both channels; stereo is averaged with truncation, so 100 and 300 give 200 and
// 32767 with -32768 gives 0 without overflow. Extra channels keep the first two, and more outputs
// repeat the pair.
INSTANTIATE_TEST_SUITE_P(
    Table, Channels,
    ::testing::Values(ChannelCase{"StereoAsItIs", 2, 2, {1, -2, 3, -4}, {1, -2, 3, -4}},
                      ChannelCase{"MonoToBoth", 1, 2, {7, -8}, {7, 7, -8, -8}},
                      ChannelCase{"StereoMixedToMono", 2, 1, {100, 300, -32768, -32768, 32767, -32768}, {200, -32768, 0}},
                      ChannelCase{"FourToTwoKeepsTheFront", 4, 2, {1, 2, 3, 4}, {1, 2}},
                      ChannelCase{"StereoToSixRepeatsThePair", 2, 6, {1, 2}, {1, 2, 1, 2, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PcmTroubleOf, ErrorsSorted) {
    // Negative errno values sort into troubles: EPIPE is an xrun, ESTRPIPE a suspend, and ENODEV,
    // EBADFD and EIO a device gone. EAGAIN means try again, and the rest are Other.
    const std::pair<int, PcmTrouble> cases[] = {{-EPIPE, PcmTrouble::Xrun},   {-ESTRPIPE, PcmTrouble::Suspend},
                                                {-ENODEV, PcmTrouble::Gone},  {-EBADFD, PcmTrouble::Gone},
                                                {-EIO, PcmTrouble::Gone},     {-EAGAIN, PcmTrouble::Again},
                                                {-EINVAL, PcmTrouble::Other}, {-EBUSY, PcmTrouble::Other}};
    for (const auto& [error, trouble] : cases) EXPECT_EQ(TroubleOf(error), trouble) << error;
}

// --- the card of a video device, on fake sysfs trees ------------------------

class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the Xs with a directory name of its own, so each test gets its own
        // tree, which TearDown removes.
        std::string pattern = (fs::temp_directory_path() / "rastel-sysfs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // A device of the machine's tree, and a class entry whose device link
    // points at it, relative as sysfs's own are.
    void Entry(const std::string& cls, const std::string& name, const std::string& device) {
        const fs::path dev = root_ / "sys/devices" / device;
        fs::create_directories(dev);
        const fs::path entry = root_ / "sys/class" / cls / name;
        fs::create_directories(entry);
        // For example, sys/class/sound/card1/device points at ../../../devices/..., so the code
        // under test must resolve the link from the entry, not from the root.
        fs::create_symlink(fs::relative(dev, entry), entry / "device");
    }
    // A cardN entry with its id file and one empty directory per PCM name; a name ending in c is a
    // capture device and one ending in p is a playback device.
    void Card(int n, const std::string& id, const std::string& device, const std::vector<std::string>& pcms) {
        const std::string name = "card" + std::to_string(n);
        Entry("sound", name, device);
        std::ofstream(root_ / "sys/class/sound" / name / "id") << id << "\n";
        for (const std::string& pcm : pcms) fs::create_directories(root_ / "sys/class/sound" / name / pcm);
    }
    fs::path root_;
};

struct CardCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> videos;  // node, device
    struct Sound {
        int n;
        std::string id, device;
        std::vector<std::string> pcms;
    };
    std::vector<Sound> cards;
    std::string asked;
    std::string found;  // the capture device, or empty for none
    std::string why;    // a part of the reason when none
};

class CardOfVideo : public FakeSysfs, public ::testing::WithParamInterface<CardCase> {};

// Builds the tree, then asks for the node's card with the tree's root in place of /. On failure,
// the reason must contain the expected fragment and the node asked for. On success, PlugHw is plug
// followed by Hw.
TEST_P(CardOfVideo, TheCardThatSharesTheVideoDevice) {
    const CardCase& c = GetParam();
    for (const auto& [node, device] : c.videos) Entry("video4linux", node, device);
    for (const auto& card : c.cards) Card(card.n, card.id, card.device, card.pcms);
    CardCapture found;
    std::string why;
    const bool ok = FindCardCapture(root_.string(), c.asked, found, why);
    if (c.found.empty()) {
        EXPECT_FALSE(ok) << found.Hw();
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_NE(why.find(c.asked), std::string::npos) << "the reason names no node: " << why;
    } else {
        ASSERT_TRUE(ok) << why;
        EXPECT_EQ(found.Hw(), c.found);
        EXPECT_EQ(found.PlugHw(), "plug" + c.found);
    }
}

// A PCI bridge path shared by most cases, so the devices differ only in slot and function.
const std::string kBridge = "pci0000:00/0000:00:1e.0/";

// The expected cards are a card on the video device itself, then one on another function of the
// same slot, ahead of a card on another slot. Next come the lowest capture device number rather
// than the first listed, and the same USB device on another interface. A card on the same slot
// number under another bus is not a match.
INSTANTIATE_TEST_SUITE_P(
    Table, CardOfVideo,
    ::testing::Values(
        CardCase{"Saa7134OnTheVideoDeviceItself",
                 {{"video0", kBridge + "0000:03:00.0"}, {"vbi0", kBridge + "0000:03:00.0"}},
                 {{0, "PCH", "pci0000:00/0000:00:1f.3", {"pcmC0D0c", "pcmC0D0p"}},
                  {1, "SAA7134", kBridge + "0000:03:00.0", {"pcmC1D0c"}}},
                 "/dev/video0", "hw:CARD=SAA7134,DEV=0", ""},
        CardCase{"Cx88OnTheAudioFunction",
                 {{"video0", kBridge + "0000:03:00.0"}, {"video1", kBridge + "0000:04:00.0"}},
                 {{0, "CX8801", kBridge + "0000:04:00.1", {"pcmC0D0c"}},
                  {1, "CX8801_1", kBridge + "0000:03:00.1", {"pcmC1D0c"}}},
                 "/dev/video0", "hw:CARD=CX8801_1,DEV=0", ""},
        CardCase{"Bt87xItsFirstCaptureDevice",
                 {{"video2", kBridge + "0000:02:0a.0"}},
                 {{2, "Bt878", kBridge + "0000:02:0a.1", {"pcmC2D1c", "pcmC2D0c"}}},
                 "/dev/video2", "hw:CARD=Bt878,DEV=0", ""},
        CardCase{"TheOwnDeviceBeforeAnotherFunction",
                 {{"video0", kBridge + "0000:03:00.0"}},
                 {{0, "Other", kBridge + "0000:03:00.1", {"pcmC0D0c"}},
                  {1, "Own", kBridge + "0000:03:00.0", {"pcmC1D3c"}}},
                 "/dev/video0", "hw:CARD=Own,DEV=3", ""},
        CardCase{"UsbAudioInterfaceOfTheSameDevice",
                 {{"video0", "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0"}},
                 {{1, "Em28xx", "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.1", {"pcmC1D0c"}}},
                 "/dev/video0", "hw:CARD=Em28xx,DEV=0", ""},
        CardCase{"RadioNodeOfTheCard",
                 {{"radio0", kBridge + "0000:03:00.0"}},
                 {{1, "SAA7134", kBridge + "0000:03:00.0", {"pcmC1D0c"}}},
                 "/dev/radio0", "hw:CARD=SAA7134,DEV=0", ""},
        CardCase{"OnlyTheMachinesOwnCard",
                 {{"video0", kBridge + "0000:03:00.0"}},
                 {{0, "PCH", "pci0000:00/0000:00:1f.3", {"pcmC0D0c", "pcmC0D0p"}}},
                 "/dev/video0", "", "no ALSA card with a capture device shares its device 0000:03:00.0"},
        CardCase{"ACardThatOnlyPlays",
                 {{"video0", kBridge + "0000:03:00.0"}},
                 {{1, "SAA7134", kBridge + "0000:03:00.0", {"pcmC1D0p"}}},
                 "/dev/video0", "", "no ALSA card with a capture device"},
        CardCase{"ASlotOfTheSameNumberOnAnotherBus",
                 {{"video0", "pci0000:00/0000:03:00.0"}},
                 {{1, "Far", "pci0000:01/0000:03:00.1", {"pcmC1D0c"}}},
                 "/dev/video0", "", "no ALSA card"},
        CardCase{"NoSuchVideoNode", {}, {{1, "SAA7134", kBridge + "0000:03:00.0", {"pcmC1D0c"}}}, "/dev/video7", "",
                 "no such V4L2 device"},
        CardCase{"NotAVideoNode", {}, {}, "/dev/sda", "", "not a V4L2 device node"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeSysfs, ALinkToTheNodeNamesTheNode) {
    Entry("video4linux", "video1", kBridge + "0000:03:00.0");
    Card(1, "SAA7134", kBridge + "0000:03:00.0", {"pcmC1D0c"});
    fs::create_directories(root_ / "dev/v4l/by-path");
    // The node is a plain file holding one byte; the by-path link below resolves to it relative to
    // its own directory.
    std::ofstream(root_ / "dev/video1").put('\0');
    const fs::path link = root_ / "dev/v4l/by-path/pci-0000:03:00.0-video-index0";
    fs::create_symlink("../../video1", link);
    CardCapture found;
    std::string why;
    ASSERT_TRUE(FindCardCapture(root_.string(), link.string(), found, why)) << why;
    EXPECT_EQ(found.card, 1);
    EXPECT_EQ(found.Hw(), "hw:CARD=SAA7134,DEV=0");
}

// --- devices with clocks of their own, in virtual time ------------------------

// The frame numbered n, as two samples that tell it apart from every other
// within the hour and from silence.
void NumberFrame(std::uint64_t n, std::int16_t* frame) {
    // Both samples lie between 1 and 30000, never zero, so a numbered frame is never silence:
    // frame 30001 is {2, 2}.
    frame[0] = static_cast<std::int16_t>(n % 30000 + 1);
    frame[1] = static_cast<std::int16_t>(n / 30000 % 30000 + 1);
}
long long FrameNumber(const std::int16_t* frame) {
    // A frame with a sample at or below zero has no number, and -1 is returned for it.
    if (frame[0] <= 0 || frame[1] <= 0) return -1;
    return static_cast<long long>(frame[1] - 1) * 30000 + (frame[0] - 1);
}

// What the test makes happen to the devices, at a time of the virtual clock.
struct Fault {
    enum Kind { None, Stall, CaptureSuspend, CaptureGone, PlaybackGone } kind = None;
    double at = 0;    // s
    double last = 0;  // s, for a stall
};

// One virtual time read by both fake devices. Only the capture's Wait moves it on, so the loop's
// waits alone drive time.
struct Clock {
    double now = 0;  // s
    Fault fault;
    bool faultDone = false;
    std::uint64_t seed = 99;
    double jitter = 0;  // s: each wake of the loop late by up to this
};

// Produces frames at rate_ times its format's rate for the virtual time since Start. Each frame is
// numbered with NumberFrame, and faults are raised from the shared Clock.
class ClockedCapture final : public Pcm {
public:
    ClockedCapture(Clock& clock, double rate) : clock_(clock), rate_(rate) {}
    int Configure(const PcmWanted& wanted, PcmFormat& got, std::string&) override {
        // A rate of 0 in the request means 48000. Period and buffer counts are taken as
        // microseconds, so 5000 gives 240 frames.
        const unsigned rate = wanted.rate ? wanted.rate : 48000;
        format_ = PcmFormat{rate, 2, static_cast<long>(wanted.period.count() * rate / 1'000'000),
                            static_cast<long>(wanted.buffer.count() * rate / 1'000'000)};
        got = format_;
        return 0;
    }
    // Frames are produced from this moment, and none have been read yet.
    int Start() override {
        running_ = true;
        origin_ = clock_.now;
        consumed_ = 0;
        return 0;
    }
    // Stops the device and clears the overrun. Trouble reports EBADFD until Start runs it again.
    int Recover(int) override {
        running_ = false;
        overrun_ = false;
        return 0;
    }
    // Sleeps in virtual time until the next full period is due, never going back, with jitter
    // added. A stall jumps past its length once. A wait longer than atMost spends atMost and
    // returns 0 for a timeout.
    int Wait(std::chrono::milliseconds atMost) override {
        if (const int e = Trouble(); e < 0) return e;
        const double need = static_cast<double>(consumed_ + format_.period) / (rate_ * format_.rate);
        const double due = origin_ + need;
        double wake = std::max(clock_.now, due);
        clock_.seed = clock_.seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 24 bits over 2^24 give a share in [0, 1) of the jitter.
        wake += clock_.jitter * static_cast<double>(clock_.seed >> 40) / static_cast<double>(1ULL << 24);
        Fault& f = clock_.fault;
        if (f.kind == Fault::Stall && !clock_.faultDone && wake >= f.at) {
            // The loop's thread not run at all for a while, whatever it waited for.
            clock_.faultDone = true;
            clock_.now = wake + f.last;
        } else if (wake - clock_.now > std::chrono::duration<double>(atMost).count()) {
            clock_.now += std::chrono::duration<double>(atMost).count();
            return 0;
        } else {
            clock_.now = wake;
        }
        const int e = Trouble();
        return e < 0 ? e : 1;
    }
    long Read(std::int16_t* frames, long count) override {
        if (const int e = Trouble(); e < 0) return e;
        const long n = std::min(count, Avail());
        // Numbers continue from the last frame given, so a gap in the numbers shows frames lost.
        for (long i = 0; i < n; ++i) NumberFrame(next_++, frames + 2 * i);
        consumed_ += n;
        return n;
    }
    long Write(const std::int16_t*, long) override { return -EBADFD; }
    int Delay(long& frames) override {
        if (const int e = Trouble(); e < 0) return e;
        frames = Avail();
        return 0;
    }

private:
    long Produced() const {
        // Whole frames since Start on this card's clock: at 100 ppm fast that is 48004.8 a second,
        // floored.
        return static_cast<long>(std::floor((clock_.now - origin_) * rate_ * format_.rate));
    }
    long Avail() const { return Produced() - consumed_; }
    // Checks in this order: gone, which is permanent from its time on; suspend, once; stopped,
    // which gives EBADFD; and overrun. Once set, an overrun keeps returning EPIPE until Recover.
    int Trouble() {
        Fault& f = clock_.fault;
        if (f.kind == Fault::CaptureGone && clock_.now >= f.at) return -ENODEV;
        if (f.kind == Fault::CaptureSuspend && clock_.now >= f.at && !clock_.faultDone) {
            clock_.faultDone = true;
            running_ = false;
            return -ESTRPIPE;
        }
        if (!running_) return -EBADFD;
        if (Avail() > format_.buffer) {
            // What overran is lost: the frames' numbers go on as the card's would.
            next_ += static_cast<std::uint64_t>(Avail());
            overrun_ = true;
        }
        return overrun_ ? -EPIPE : 0;
    }

    Clock& clock_;
    double rate_;  // the card's clock against the nominal 48000
    PcmFormat format_;
    bool running_ = false, overrun_ = false;
    double origin_ = 0;
    long consumed_ = 0;
    std::uint64_t next_ = 0;
};

// What reached the output, checked as it comes: the frames in their order,
// each step one frame on, or a frame repeated or dropped, silence only
// before a start, and fading in from it.
struct Heard {
    // Counts kept as frames arrive: repeats, drops and skips from the number step, and gaps from
    // silence after sound.
    std::uint64_t frames = 0, silence = 0, repeats = 0, drops = 0, skips = 0, gaps = 0;
    long long last = -1;
    long sinceSilence = 0;
    long ramp = 240;
    double worstOutside = 0;  // the worst sample above the fade-in's envelope
    void Take(const std::int16_t* frame) {
        ++frames;
        // Silence starts the fade-in count over; if sound came before it, that is a gap.
        if (frame[0] == 0 && frame[1] == 0) {
            ++silence;
            if (sinceSilence != 0) ++gaps;
            sinceSilence = 0;
            return;
        }
        ++sinceSilence;
        // The first ramp+1 frames after silence are scaled by the fade, so their numbers cannot be
        // read. Only how far they rise above the envelope is kept: for example 15001 at the 120th
        // frame of a 240-frame ramp, against numbered samples of at most 30000.
        if (sinceSilence <= ramp + 1) {
            // Fading in: no sample above the ramp's envelope.
            const double envelope = 30000.0 * static_cast<double>(sinceSilence) / static_cast<double>(ramp) + 1;
            worstOutside = std::max(worstOutside, std::abs(frame[0]) - envelope);
            return;
        }
        const long long n = FrameNumber(frame);
        // A step of 0 is a repeat and 2 a drop; any other step but 1 is a skip. Unnumbered frames
        // break no step.
        if (last >= 0 && n >= 0) {
            const long long step = n - last;
            if (step == 0) ++repeats;
            else if (step == 2) ++drops;
            else if (step != 1) ++skips;
        }
        last = n;
    }
};

// Consumes written frames at rate_ times its rate from Start, and passes each frame written to
// Heard. Its Wait is always ready, so the capture's Wait alone paces the loop.
class ClockedPlayback final : public Pcm {
public:
    ClockedPlayback(Clock& clock, double rate, Heard& heard) : clock_(clock), rate_(rate), heard_(heard) {}
    int Configure(const PcmWanted& wanted, PcmFormat& got, std::string&) override {
        format_ = PcmFormat{wanted.rate, 2, static_cast<long>(wanted.period.count() * wanted.rate / 1'000'000),
                            static_cast<long>(wanted.buffer.count() * wanted.rate / 1'000'000)};
        got = format_;
        return 0;
    }
    int Start() override {
        running_ = true;
        origin_ = clock_.now;
        return 0;
    }
    // Throws away what was queued and clears the dry state, so the next Start begins from an empty
    // queue.
    int Recover(int) override {
        running_ = dry_ = false;
        written_ = 0;
        return 0;
    }
    int Wait(std::chrono::milliseconds) override { return 1; }
    long Read(std::int16_t*, long) override { return -EBADFD; }
    long Write(const std::int16_t* frames, long count) override {
        if (const int e = Trouble(); e < 0) return e;
        // Takes only what fits in the buffer beside what is still queued; a full buffer gives
        // EAGAIN.
        const long n = std::min(count, format_.buffer - Queued());
        if (n <= 0) return -EAGAIN;
        for (long i = 0; i < n; ++i) heard_.Take(frames + 2 * i);
        written_ += n;
        return n;
    }
    int Delay(long& frames) override {
        if (const int e = Trouble(); e < 0) return e;
        frames = Queued();
        return 0;
    }

private:
    long Consumed() const {
        if (!running_) return 0;
        return static_cast<long>(std::floor((clock_.now - origin_) * rate_ * format_.rate));
    }
    // What the output has not yet played, never below zero.
    long Queued() const { return written_ - std::min(written_, Consumed()); }
    int Trouble() {
        if (clock_.fault.kind == Fault::PlaybackGone && clock_.now >= clock_.fault.at) return -ENODEV;
        // Once the output has played all that was written it has run dry, and it returns EPIPE
        // until Recover.
        if (running_ && Consumed() >= written_) dry_ = true;
        return dry_ ? -EPIPE : 0;
    }

    Clock& clock_;
    double rate_;
    Heard& heard_;
    PcmFormat format_;
    bool running_ = false, dry_ = false;
    double origin_ = 0;
    long written_ = 0;
};

PcmOpener ClockedDevices(Clock& clock, double cardRate, double outputRate, Heard& heard) {
    // Ignores the device name and never fails. Capture and playback share one clock, each running
    // at its own rate.
    return [&clock, cardRate, outputRate, &heard](const std::string&, PcmStream stream, int& error,
                                                   std::string&) -> std::unique_ptr<Pcm> {
        error = 0;
        if (stream == PcmStream::Capture) return std::make_unique<ClockedCapture>(clock, cardRate);
        return std::make_unique<ClockedPlayback>(clock, outputRate, heard);
    };
}

// Clock errors in ppm, jitter in ms, run length in virtual minutes, the fault, the xruns expected,
// and a part of the end's reason.
struct PumpRun {
    const char* name;
    double cardPpm, outputPpm;
    double jitterMs;
    double minutes;
    Fault fault;
    std::uint64_t xruns;
    const char* ends;  // a part of the reason the sound ends with, or nullptr
};

class PumpInTime : public ::testing::TestWithParam<PumpRun> {};

// Pumps with a 100 ms limit until the virtual clock reaches the end. Along the way it collects the
// mean delay of the first and last minutes and the worst delay in the second after a stall.
TEST_P(PumpInTime, TheDelayStaysPutAndEveryFrameIsHeardInItsOrder) {
    const PumpRun& run = GetParam();
    Clock clock;
    clock.fault = run.fault;
    clock.jitter = run.jitterMs / 1000;
    Heard heard;
    SoundSettings settings;
    settings.capture = "card";
    settings.playback = "output";
    // ppm become rate factors: 100 gives 1.0001.
    SoundPump pump(settings, ClockedDevices(clock, 1 + run.cardPpm * 1e-6, 1 + run.outputPpm * 1e-6, heard));
    std::string why;
    ASSERT_TRUE(pump.Open(why)) << why;
    ASSERT_EQ(pump.CaptureFormat().rate, 48000u);
    const long period = pump.CaptureFormat().period;
    ASSERT_EQ(period, 240);
    const double end = run.minutes * 60;
    double firstMinute = 0, lastMinute = 0;
    long firstCount = 0, lastCount = 0;
    double afterStall = 0;
    SoundPump::Step step = SoundPump::Step::Going;
    while (clock.now < end) {
        step = pump.Pump(100ms, why);
        if (step == SoundPump::Step::Ended) break;
        // Steps other than Going add nothing to the delay figures.
        if (step != SoundPump::Step::Going) continue;
        const double ms = pump.Stats().delayMs;
        if (clock.now < 60) firstMinute += ms, ++firstCount;
        if (clock.now >= end - 60) lastMinute += ms, ++lastCount;
        // The second after a stall and its recovery.
        if (run.xruns && clock.now >= run.fault.at + run.fault.last + 0.1 && clock.now < run.fault.at + run.fault.last + 1.1) {
            afterStall = std::max(afterStall, ms);
        }
    }
    const SoundStats stats = pump.Stats();
    if (run.ends) {
        ASSERT_EQ(step, SoundPump::Step::Ended);
        EXPECT_NE(why.find(run.ends), std::string::npos) << why;
        // A device gone must end the sound within 0.1 s of the fault.
        EXPECT_NEAR(clock.now, run.fault.at, 0.1);
        return;
    }
    ASSERT_NE(step, SoundPump::Step::Ended) << why;
    EXPECT_EQ(stats.xruns, run.xruns);
    // Drift is made good a frame at a time, in the one direction it asks.
    const double drift = (run.cardPpm - run.outputPpm) * 1e-6 * 48000 * end;
    // One period, plus 1 ms worth of frames for every ten minutes: an hour gives 240 + 288 = 528.
    const double tolerance = 240 + 48000 * 0.001 * end / 600;
    // An xrun may lose up to 0.2 s, which is 9600 frames more.
    EXPECT_NEAR(static_cast<double>(stats.dropped), std::max(0.0, drift), tolerance + (run.xruns ? 48000 * 0.2 : 0));
    if (run.xruns == 0) {
        EXPECT_NEAR(static_cast<double>(stats.repeated), std::max(0.0, -drift), tolerance);
        EXPECT_LE(stats.worstMs, 40.0) << "the delay went past 40 ms";
        EXPECT_EQ(heard.skips, 0u) << "frames were lost or came out of order";
        EXPECT_EQ(heard.gaps, 0u) << "silence after the start";
        // What the output heard is what the loop counted.
        EXPECT_EQ(heard.repeats, stats.repeated);
        EXPECT_EQ(heard.drops, stats.dropped);
        // No growing delay: the last minute's as the first's.
        ASSERT_GT(firstCount, 0);
        EXPECT_NEAR(lastMinute / lastCount, firstMinute / firstCount, 1.0);
    } else {
        // Back at once at the delay it keeps, a period more at most (a
        // burst the card gave), not above it by all the card held.
        EXPECT_LE(afterStall, 20.0 + 5.0 + 0.5) << "the delay stood high after the xrun";
        // Past the gap and its fade-in the frames run in order again.
        EXPECT_LE(heard.skips, stats.xruns * (heard.ramp + 2)) << "the frames did not come back in order";
    }
    EXPECT_LE(heard.worstOutside, 0.0) << "a click after silence: the fade-in was skipped";
    ASSERT_GT(lastCount, 0);
    // A period and the queue, give or take the band of half a period that
    // a steady drift holds it at the edge of.
    EXPECT_NEAR(lastMinute / lastCount, 20.0, 3.0) << "not the delay the loop keeps";
}

// The stall cases expect one xrun when only the output runs dry, and two when the capture also
// overruns.
INSTANTIATE_TEST_SUITE_P(
    Table, PumpInTime,
    ::testing::Values(
        PumpRun{"ClocksAlike", 0, 0, 0, 3, {}, 0, nullptr},
        PumpRun{"CardFastBy100ppmForAnHour", 100, 0, 0, 60, {}, 0, nullptr},
        PumpRun{"CardSlowBy100ppm", -100, 0, 0, 10, {}, 0, nullptr},
        PumpRun{"OutputFastBy300ppmWakesLateByUpTo3ms", 0, 300, 3, 10, {}, 0, nullptr},
        // The output runs dry; the capture holds the stall and more.
        PumpRun{"AStallOf60ms", 50, 0, 0.5, 3, {Fault::Stall, 30, 0.060}, 1, nullptr},
        // The capture runs over too.
        PumpRun{"AStallOf300ms", 0, 0, 0, 3, {Fault::Stall, 30, 0.300}, 2, nullptr},
        // Less than the ceiling the drift rule cuts at once, more than the queue.
        PumpRun{"AStallOf25ms", 0, 0, 0, 3, {Fault::Stall, 30, 0.025}, 1, nullptr},
        PumpRun{"ASuspend", 0, 0, 0, 3, {Fault::CaptureSuspend, 30, 0}, 1, nullptr},
        PumpRun{"TheCardVanishes", 0, 0, 0, 3, {Fault::CaptureGone, 10, 0}, 0,
                "card (capture): the sound device is gone (No such device)"},
        PumpRun{"TheOutputVanishes", 0, 0, 0, 3, {Fault::PlaybackGone, 10, 0}, 0,
                "output (playback): the sound device is gone (No such device)"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the loop on its thread, its devices fed by the test ----------------------

// The card as the test feeds it, a frame at a time, mono or stereo; and
// gone when the test says so.
struct Fed {
    // Shared by the test and the loop's thread under mutex. changed is signalled when frames are
    // fed, when the device vanishes, and when the output is written.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::int16_t> samples;
    unsigned channels = 1;
    bool gone = false;
    std::vector<std::int16_t> heard;  // what reached the output, stereo
    int opened = 0, closed = 0;

    void Feed(long frames, std::int16_t level) {
        {
            const std::lock_guard lock(mutex);
            // A frame is channels samples, all at the one level.
            samples.insert(samples.end(), static_cast<std::size_t>(frames) * channels, level);
        }
        changed.notify_all();
    }
    void Vanish() {
        {
            const std::lock_guard lock(mutex);
            gone = true;
        }
        changed.notify_all();
    }
    std::size_t HeardFrames() {
        const std::lock_guard lock(mutex);
        return heard.size() / 2;
    }
    // A period at a time, as a card gives them, each waited for (at most
    // ten seconds) until the output has it: fed all at once they would be a
    // backlog, which the loop drops.
    // The output hears the queue's silence first, then each period as it
    // was given: nothing is dropped or repeated where the card keeps time.
    bool Give(int periods, std::int16_t level) {
        for (int i = 0; i < periods; ++i) {
            // The first period waits for the 720 frames of the queue's silence as well: 960
            // frames, then 240 more for each later period.
            expected += (expected == 0 ? 720 : 0) + 240;
            Feed(240, level);
            std::unique_lock lock(mutex);
            if (!changed.wait_for(lock, 10s, [&] { return heard.size() / 2 >= expected; })) return false;
        }
        return true;
    }
    // The running total of output frames Give waits for; it carries over from one Give to the
    // next.
    std::size_t expected = 0;
};

class FedPcm final : public Pcm {
public:
    // The counts of FedPcm objects made and destroyed, so a test can check every device was
    // closed.
    FedPcm(Fed& fed, PcmStream stream) : fed_(fed), stream_(stream) {
        const std::lock_guard lock(fed_.mutex);
        ++fed_.opened;
    }
    ~FedPcm() override {
        const std::lock_guard lock(fed_.mutex);
        ++fed_.closed;
    }
    int Configure(const PcmWanted& wanted, PcmFormat& got, std::string&) override {
        const unsigned rate = wanted.rate ? wanted.rate : 48000;
        period_ = static_cast<long>(wanted.period.count() * rate / 1'000'000);
        // Capture has the fed card's channels; playback is always stereo.
        got = PcmFormat{rate, stream_ == PcmStream::Capture ? fed_.channels : 2u, period_,
                        static_cast<long>(wanted.buffer.count() * rate / 1'000'000)};
        // The queue the loop keeps, always: the test's output plays as fast as it is written.
        queue_ = static_cast<long>(15'000 * rate / 1'000'000);
        return 0;
    }
    int Start() override { return 0; }
    int Recover(int) override { return 0; }
    // Wakes on any change. It returns -ENODEV once gone, 1 with a period buffered, and 0 on
    // timeout.
    int Wait(std::chrono::milliseconds atMost) override {
        std::unique_lock lock(fed_.mutex);
        fed_.changed.wait_for(lock, atMost, [&] { return fed_.gone || Frames() >= period_; });
        if (fed_.gone) return -ENODEV;
        return Frames() >= period_ ? 1 : 0;
    }
    long Read(std::int16_t* frames, long count) override {
        const std::lock_guard lock(fed_.mutex);
        if (fed_.gone) return -ENODEV;
        const long n = std::min(count, Frames());
        // With nothing buffered a read gives EAGAIN, not zero frames.
        if (n == 0) return -EAGAIN;
        std::copy_n(fed_.samples.begin(), n * fed_.channels, frames);
        fed_.samples.erase(fed_.samples.begin(), fed_.samples.begin() + n * fed_.channels);
        return n;
    }
    // Takes every frame at once, two samples each, so the output never fills.
    long Write(const std::int16_t* frames, long count) override {
        {
            const std::lock_guard lock(fed_.mutex);
            fed_.heard.insert(fed_.heard.end(), frames, frames + 2 * count);
        }
        fed_.changed.notify_all();
        return count;
    }
    int Delay(long& frames) override {
        const std::lock_guard lock(fed_.mutex);
        if (fed_.gone) return -ENODEV;
        // Capture reports what is buffered; playback always reports the fixed queue, so the delay
        // the loop sees stays steady.
        frames = stream_ == PcmStream::Capture ? Frames() : queue_;
        return 0;
    }

private:
    long Frames() const { return static_cast<long>(fed_.samples.size() / fed_.channels); }
    Fed& fed_;
    PcmStream stream_;
    long period_ = 240, queue_ = 720;
};

PcmOpener FedDevices(Fed& fed) {
    return [&fed](const std::string&, PcmStream stream, int& error, std::string&) -> std::unique_ptr<Pcm> {
        error = 0;
        return std::make_unique<FedPcm>(fed, stream);
    };
}

SoundSettings CardToOutput() {
    SoundSettings settings;
    settings.capture = "card";
    settings.playback = "output";
    return settings;
}

TEST(SoundLoop, MutedFromAnotherThreadItFadesOutAndBackWithoutAJump) {
    Fed fed;
    SoundLoop loop(CardToOutput(), FedDevices(fed));
    std::string why;
    // No callback for the end of the sound.
    ASSERT_TRUE(loop.Start(nullptr, why)) << why;
    const long period = 240;
    ASSERT_TRUE(fed.Give(20, 10000));
    loop.SetMuted(true);
    // Four more periods carry the fade down, so WaitSilent has something to wait for.
    ASSERT_TRUE(fed.Give(4, 10000));
    ASSERT_TRUE(loop.WaitSilent(10s));
    // What the card gives from now on is not heard.
    const std::size_t silentFrom = fed.HeardFrames();
    ASSERT_TRUE(fed.Give(20, 10000));
    {
        const std::lock_guard lock(fed.mutex);
        // Every sample from then on must be zero.
        for (std::size_t i = silentFrom * 2; i < fed.heard.size(); ++i) ASSERT_EQ(fed.heard[i], 0) << "heard while muted, at " << i;
    }
    loop.SetMuted(false);
    ASSERT_TRUE(fed.Give(20, 10000));
    // 25 percent of 10000 is 2500.
    loop.SetVolume(25);
    ASSERT_TRUE(fed.Give(20, 10000));
    loop.Stop();

    const std::lock_guard lock(fed.mutex);
    const std::vector<std::int16_t>& h = fed.heard;
    // The card's one channel on both of the output's.
    for (std::size_t f = 0; f < h.size() / 2; ++f) ASSERT_EQ(h[2 * f], h[2 * f + 1]) << "frame " << f;
    // The queue's silence, then the fade in, full, down to silence, up
    // again, and down to a quarter: never a step larger than the ramp's.
    for (std::size_t f = 0; f < 720; ++f) ASSERT_EQ(h[2 * f], 0) << "frame " << f;
    long between = 0;
    for (std::size_t f = 1; f < h.size() / 2; ++f) {
        // 10000/240 is 41 with integer division; plus one allows for rounding.
        ASSERT_LE(std::abs(h[2 * f] - h[2 * f - 2]), 10000 / 240 + 1) << "a click at frame " << f;
        if (h[2 * f] != 0 && h[2 * f] != 10000 && h[2 * f] != 2500) ++between;
    }
    // Samples at none of the steady levels: 240 each for the fade-in, the fade-out and the fade
    // back up, and 180 for the fall from 10000 to 2500, three quarters of the way.
    EXPECT_NEAR(between, 240 + 240 + 240 + 180, 8) << "the ramps are not a ramp's length";
    EXPECT_EQ(h[h.size() - 2], 2500);
    const SoundStats stats = loop.Stats();
    EXPECT_EQ(stats.dropped + stats.repeated + stats.xruns, 0u);
    // 20+4+20+20+20 = 84 periods were given.
    EXPECT_EQ(stats.captured, static_cast<std::uint64_t>(84 * period));
    EXPECT_EQ(stats.played, h.size() / 2);
    EXPECT_DOUBLE_EQ(stats.delayMs, 20.0);
}

// A stereo card under a named device. The callback counts the ends; after Vanish it must run
// exactly once, and the reason must name the device.
TEST(SoundLoop, ACardThatVanishesEndsTheSoundWithOneReason) {
    Fed fed;
    fed.channels = 2;
    SoundSettings settings = CardToOutput();
    settings.capture = "hw:CARD=SAA7134,DEV=0";
    SoundLoop loop(settings, FedDevices(fed));
    std::mutex mutex;
    std::condition_variable over;
    int ended = 0;
    std::string why;
    ASSERT_TRUE(loop.Start(
                    [&] {
                        {
                            const std::lock_guard lock(mutex);
                            ++ended;
                        }
                        over.notify_all();
                    },
                    why))
        << why;
    ASSERT_TRUE(fed.Give(10, 1000));
    EXPECT_TRUE(loop.Running());
    EXPECT_EQ(loop.Lost(), "");
    fed.Vanish();
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(over.wait_for(lock, 10s, [&] { return ended > 0; }));
    }
    EXPECT_FALSE(loop.Running());
    EXPECT_EQ(loop.Lost(), "hw:CARD=SAA7134,DEV=0 (capture): the sound device is gone (No such device)");
    loop.Stop();
    EXPECT_EQ(ended, 1);
    const std::lock_guard lock(fed.mutex);
    // One capture and one playback were opened, and both must be closed once the sound ends.
    EXPECT_EQ(fed.opened, 2);
    EXPECT_EQ(fed.closed, 2) << "the devices were kept after the end";
}

// A device that cannot be had: one line, naming it, and nothing kept open.
struct Refusal {
    const char* name;
    PcmStream stream;
    int openError, configureError;
    const char* why;
};

class Refused : public ::testing::TestWithParam<Refusal> {};

// Counts itself in open while it lives. Configure fails with error_ and a detail when error_ is
// set.
class RefusingPcm final : public Pcm {
public:
    RefusingPcm(int error, int& open) : error_(error), open_(open) { ++open_; }
    ~RefusingPcm() override { --open_; }
    int Configure(const PcmWanted&, PcmFormat& got, std::string& detail) override {
        got = PcmFormat{48000, 2, 240, 4800};
        if (error_) detail = "no 16-bit samples";
        return error_;
    }
    int Start() override { return 0; }
    int Recover(int) override { return 0; }
    int Wait(std::chrono::milliseconds) override { return 0; }
    long Read(std::int16_t*, long) override { return -EAGAIN; }
    long Write(const std::int16_t*, long count) override { return count; }
    int Delay(long& frames) override { return frames = 0; }

private:
    int error_;
    int& open_;
};

TEST_P(Refused, OneLineNamingTheDevice) {
    const Refusal& r = GetParam();
    int open = 0;
    // Fails only the stream the case names, by open error or configure error; the other stream
    // opens normally.
    PcmOpener opener = [&](const std::string&, PcmStream stream, int& error, std::string&) -> std::unique_ptr<Pcm> {
        error = stream == r.stream ? r.openError : 0;
        if (error) return nullptr;
        return std::make_unique<RefusingPcm>(stream == r.stream ? r.configureError : 0, open);
    };
    SoundSettings settings;
    settings.capture = "hw:CARD=SAA7134,DEV=0";
    // Playback is left unset, so the reasons name it default.
    SoundLoop loop(settings, opener);
    std::string why;
    EXPECT_FALSE(loop.Start(nullptr, why));
    EXPECT_EQ(why, r.why);
    EXPECT_FALSE(loop.Running());
    // Every device made must be destroyed when Start fails.
    EXPECT_EQ(open, 0) << "a device kept open";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refused,
    ::testing::Values(
        Refusal{"CaptureHeldByAnother", PcmStream::Capture, -EBUSY, 0,
                "hw:CARD=SAA7134,DEV=0 (capture): device busy: another program holds it (Device or resource busy)"},
        Refusal{"NoSuchCard", PcmStream::Capture, -ENOENT, 0,
                "hw:CARD=SAA7134,DEV=0 (capture): no such sound device (No such file or directory)"},
        Refusal{"OutputHeldByAnother", PcmStream::Playback, -EBUSY, 0,
                "default (playback): device busy: another program holds it (Device or resource busy)"},
        Refusal{"CardTakesNoSamplesOfOurs", PcmStream::Capture, 0, -EINVAL,
                "hw:CARD=SAA7134,DEV=0 (capture): cannot be set up (Invalid argument; no 16-bit samples)"},
        Refusal{"OutputTakesNoSamplesOfOurs", PcmStream::Playback, 0, -EINVAL,
                "default (playback): cannot be set up (Invalid argument; no 16-bit samples)"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- libasound's own devices, through a configuration of the test's --------

// What the process writes on standard error meanwhile.
class StandardError {
public:
    // Flushes first so earlier output stays on the real stderr. It then points descriptor 2 at a
    // temporary file, whose duplicate descriptor keeps it open after fclose.
    StandardError() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        std::FILE* f = std::tmpfile();
        file_ = ::dup(::fileno(f));
        std::fclose(f);
        ::dup2(file_, 2);
    }
    // Puts the saved stderr back and reads the file from its start. This closes both descriptors,
    // so it is called once.
    std::string Taken() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        std::string text;
        ::lseek(file_, 0, SEEK_SET);
        char buffer[512];
        for (ssize_t n; (n = ::read(file_, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
        ::close(file_);
        return text;
    }

private:
    int saved_ = -1, file_ = -1;
};

class Libasound : public ::testing::Test {
protected:
    // A fresh directory with an ALSA configuration: a null device, a card that reads card.raw
    // through the file plugin, and an output that writes output.raw. ALSA_CONFIG_PATH lists the
    // system configuration and then this one.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "rastel-alsa-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The card's capture as a file played in, the output as a file
        // written, both on the null device's clock-free buffers.
        std::ofstream(dir_ / "asound.conf")
            << "pcm.rastel_null { type null }\n"
            << "pcm.rastel_card { type file slave.pcm \"rastel_null\" file \"/dev/null\" format \"raw\" infile \""
            << (dir_ / "card.raw").string() << "\" }\n"
            << "pcm.rastel_output { type file slave.pcm \"rastel_null\" file \"" << (dir_ / "output.raw").string()
            << "\" format \"raw\" }\n";
        env_.Set("ALSA_CONFIG_PATH", "/usr/share/alsa/alsa.conf:" + (dir_ / "asound.conf").string());
        // By default the card holds one period of stereo silence.
        Card(std::vector<std::int16_t>(2 * 240, 0));
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Card(const std::vector<std::int16_t>& samples) {
        // Raw 16-bit samples in the machine's byte order, two bytes each.
        std::ofstream(dir_ / "card.raw", std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    }
    std::vector<std::int16_t> Output() {
        std::ifstream in(dir_ / "output.raw", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An odd trailing byte is dropped.
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }
    // Runs the loop until the card has given frames, at most ten seconds.
    SoundStats Play(SoundSettings settings, std::uint64_t frames) {
        settings.capture = "rastel_card";
        settings.playback = "rastel_output";
        SoundLoop loop(settings);
        std::string why;
        EXPECT_TRUE(loop.Start(nullptr, why)) << why;
        const auto until = std::chrono::steady_clock::now() + 10s;
        // Polls each millisecond until the card has given the frames, the loop ends, or ten real
        // seconds pass.
        while (loop.Running() && loop.Stats().captured < frames && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_GE(loop.Stats().captured, frames);
        loop.Stop();
        return loop.Stats();
    }

    fs::path dir_;
    testing::ScopedEnv env_;
};

TEST_F(Libasound, EveryFrameOfTheCardReachesTheOutputInItsOrder) {
    // 48000 numbered stereo frames, each one readable back by FrameNumber.
    const long frames = 48000;
    std::vector<std::int16_t> card(static_cast<std::size_t>(frames) * 2);
    for (long n = 0; n < frames; ++n) NumberFrame(static_cast<std::uint64_t>(n), card.data() + 2 * n);
    Card(card);
    const SoundStats stats = Play(SoundSettings{}, frames);
    EXPECT_EQ(stats.xruns, 0u);
    const std::vector<std::int16_t> out = Output();
    ASSERT_GT(out.size(), static_cast<std::size_t>(frames) * 2);
    // The queue's silence and the fade-in over the first frames, then
    // every frame in its order: the null device's queue is always empty,
    // so the loop repeats a frame each period to fill it.
    std::size_t f = 0;
    while (f < out.size() / 2 && out[2 * f] == 0 && out[2 * f + 1] == 0) ++f;
    // Skips the fade-in, ramp+1 frames as in Heard, whose numbers are scaled.
    f += 241;
    ASSERT_LT(f, out.size() / 2);
    long long last = FrameNumber(&out[2 * f]);
    ASSERT_GE(last, 0);
    std::uint64_t repeats = 0;
    for (++f; f < out.size() / 2 && last < frames - 1; ++f) {
        const long long n = FrameNumber(&out[2 * f]);
        // Each frame must be the last one again or the next one: a repeat is allowed, a drop or
        // reorder is not.
        ASSERT_TRUE(n == last || n == last + 1) << "frame " << n << " after " << last;
        repeats += n == last;
        last = n;
    }
    EXPECT_EQ(last, frames - 1) << "the card's last frame was not heard";
    EXPECT_GT(repeats, 0u);
    // Repeats counted here stop at the card's last frame, so the loop may have counted more.
    EXPECT_LE(repeats, stats.repeated);
}

struct LevelCase {
    const char* name;
    int volume;
    bool muted;
    std::int16_t level;
};

class LibasoundLevels : public Libasound, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LibasoundLevels, TheVolumeAndTheMuteAsSetAtTheStart) {
    // 9600 stereo frames at -12000; half volume must give -6000.
    Card(std::vector<std::int16_t>(2 * 9600, -12000));
    SoundSettings settings;
    settings.volume = GetParam().volume;
    settings.muted = GetParam().muted;
    Play(settings, 9600);
    const std::vector<std::int16_t> out = Output();
    // Past the queue's silence and the ramp, up to the card's end.
    const std::size_t from = 2 * (720 + 240), to = 2 * 9600;
    ASSERT_GT(out.size(), to);
    for (std::size_t i = from; i < to; ++i) ASSERT_EQ(out[i], GetParam().level) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, LibasoundLevels,
                         ::testing::Values(LevelCase{"Full", 100, false, -12000}, LevelCase{"Half", 50, false, -6000},
                                           LevelCase{"Muted", 100, true, 0}, LevelCase{"Nothing", 0, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MissingCase {
    const char* name;
    std::string capture, playback;
    std::string why;  // how the one line begins
};

class LibasoundMissing : public Libasound, public ::testing::WithParamInterface<MissingCase> {};

// libasound must print nothing to stderr, and the reason must begin with the expected text and fit
// on one line.
TEST_P(LibasoundMissing, OneLineAndNothingPrinted) {
    const MissingCase& c = GetParam();
    SoundSettings settings;
    settings.capture = c.capture;
    settings.playback = c.playback;
    SoundLoop loop(settings);
    std::string why;
    StandardError printed;
    const bool started = loop.Start(nullptr, why);
    EXPECT_EQ(printed.Taken(), "") << "libasound printed";
    EXPECT_FALSE(started);
    // rfind from position 0 is a prefix test.
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    EXPECT_FALSE(loop.Running());
}

// For the missing card only the text up to the parenthesis is checked, since the detail that
// follows is not fixed by the test.
INSTANTIATE_TEST_SUITE_P(
    Table, LibasoundMissing,
    ::testing::Values(
        MissingCase{"UnknownCapture", "rastel_nothing", "rastel_output",
                    "rastel_nothing (capture): no such sound device (No such file or directory; Unknown PCM rastel_nothing"},
        MissingCase{"NoSuchCard", "hw:CARD=RastelNoCard,DEV=0", "rastel_output",
                    "hw:CARD=RastelNoCard,DEV=0 (capture): no such sound device ("},
        MissingCase{"UnknownOutput", "rastel_card", "rastel_nowhere",
                    "rastel_nowhere (playback): no such sound device (No such file or directory; Unknown PCM rastel_nowhere"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rastel
