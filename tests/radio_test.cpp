// The radio room: a radio node as a tuner, on a fake node that answers as the
// kernel's vivid receiver does (vivid-radio-rx.c, vivid-radio-common.c,
// vivid-core.c, v4l2-ioctl.c), with drivers that misbehave, and the card's
// radio node found in fake sysfs trees.
//
// What vivid does that the fake mirrors:
// - Frequencies in 62.5 Hz units (V4L2_TUNER_CAP_LOW); tuner 0 only, its
//   range the AM band's bottom to the FM band's top, 520 kHz to 108 MHz.
// - S_FREQUENCY picks a band by the midpoints between them (FM from 45.05
//   MHz up, AM up to 2.005 MHz, SW between) and clamps to that band (FM 64 to
//   108 MHz, AM 520 to 1710 kHz, SW 2.3 to 26.1 MHz); it does not round.
//   G_FREQUENCY gives what it kept.
// - A station on every whole MHz (FM, SW; every 100 kHz on AM) and one at
//   its transmitter's frequency, 95.5 MHz; the signal quality is the
//   distance to the nearer, in 62.5 Hz units (ten times on AM), worked out
//   at each S_FREQUENCY and 0 until the first (the receiver starts on 95 MHz).
// - G_TUNER: signal 0xffff less the quality's share of 800 units, 0 beyond
//   800 (50 kHz); afc the quality itself, signed, so in 62.5 Hz units on FM
//   (positive when tuned above the station), set to 0 only above +800, so
//   below a station beyond reach it still says how far (-3200 at 95.3 MHz,
//   200 kHz below the transmitter, with no signal); rxsubchans empty beyond 800,
//   mono below 0x8000 or below 64 MHz, else stereo (the transmitter's
//   subchannels on its own frequency: stereo and RDS), with RDS from 0xc000
//   on FM.
// - S_TUNER keeps audmode >= stereo as stereo, anything lower as mono.
// - Its hardware seek (V4L2_TUNER_CAP_HWSEEK_BOUNDED) works out the next
//   station but keeps nothing: the frequency does not move. Nothing here
//   seeks.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "radio/radio_node_tuner.h"

namespace rastel {
namespace {

namespace fs = std::filesystem;

constexpr int kFd = 53;
constexpr std::uint32_t kFmLow = 64000U * 16U, kFmHigh = 108000U * 16U;
constexpr std::uint32_t kAmLow = 520U * 16U, kAmHigh = 1710U * 16U;
constexpr std::uint32_t kSwLow = 2300U * 16U, kSwHigh = 26100U * 16U;
constexpr std::uint32_t kTxFreq = 95500U * 16U;
// vivid's nodes' device caps, as the kernel test reads them: the receiver
// 0x01250500, the transmitter 0x00280800 (no V4L2_CAP_RADIO), the video
// capture node 0x05230005.
constexpr std::uint32_t kReceiverCaps = V4L2_CAP_RADIO | V4L2_CAP_TUNER | V4L2_CAP_RDS_CAPTURE | V4L2_CAP_READWRITE |
                                        V4L2_CAP_HW_FREQ_SEEK | V4L2_CAP_EXT_PIX_FORMAT;
constexpr std::uint32_t kTransmitterCaps = V4L2_CAP_MODULATOR | V4L2_CAP_RDS_OUTPUT | V4L2_CAP_EXT_PIX_FORMAT;
constexpr std::uint32_t kVideoCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_OVERLAY | V4L2_CAP_TUNER | V4L2_CAP_AUDIO |
                                     V4L2_CAP_EXT_PIX_FORMAT | V4L2_CAP_READWRITE | V4L2_CAP_STREAMING;
static_assert(kReceiverCaps == 0x01250500 && kTransmitterCaps == 0x00280800 && kVideoCaps == 0x05230005);

// The node, one at a time: the seam's calls are plain functions.
struct FakeVivid {
    // vivid's own state.
    std::uint32_t freq = 95000U * 16U;
    int sigQual = 0;
    bool rdsLoop = false;
    std::uint32_t audmode = V4L2_TUNER_MODE_STEREO;
    // How this driver misbehaves.
    std::string path = "/dev/radio0";
    int openErrno = 0;
    std::uint32_t caps = kReceiverCaps;
    std::map<unsigned long, int> failing;  // request -> errno
    std::uint32_t tunerType = V4L2_TUNER_RADIO;
    bool zeroRange = false;
    bool coarse = false;     // 62.5 kHz units: kept as vivid keeps 62.5 Hz ones
    bool fullNames = false;  // names to the last byte, without a NUL
    int signalOverride = -1;
    bool overrideSignal = false;
    // What was seen.
    int opened = 0;
    std::uint32_t lastSet = 0;
} vivid;

void Reset() { vivid = FakeVivid{}; }

// vivid_radio_calc_sig_qual.
void CalcSigQual() {
    int mod = 16000, delta = 800;
    if (vivid.freq <= kAmHigh) mod /= 10, delta /= 10;
    int q = static_cast<int>((vivid.freq + static_cast<unsigned>(delta)) % static_cast<unsigned>(mod)) - delta;
    const int tx = static_cast<int>(vivid.freq) - static_cast<int>(kTxFreq);
    if (std::abs(tx) <= std::abs(q)) {
        q = tx;
        vivid.rdsLoop = vivid.freq >= kFmLow;
    } else {
        vivid.rdsLoop = false;
    }
    if (vivid.freq <= kAmHigh) q *= 10;
    vivid.sigQual = q;
}

template <std::size_t N>
void Name(std::uint8_t (&field)[N], const char* text) {
    if (vivid.fullNames) {
        std::memset(field, 'x', N);
        return;
    }
    std::strncpy(reinterpret_cast<char*>(field), text, N - 1);
}

int Open(const char* path, int) {
    if (vivid.path != path) return errno = ENOENT, -1;
    if (vivid.openErrno) return errno = vivid.openErrno, -1;
    ++vivid.opened;
    return kFd;
}
int Close(int fd) {
    EXPECT_EQ(fd, kFd);
    --vivid.opened;
    return 0;
}
int Ioctl(int fd, unsigned long request, void* arg) {
    if (fd != kFd) return errno = EBADF, -1;
    if (const auto f = vivid.failing.find(request); f != vivid.failing.end()) return errno = f->second, -1;
    const std::uint32_t scale = vivid.coarse ? 1000 : 1;
    switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* c = static_cast<v4l2_capability*>(arg);
            *c = {};
            Name(c->driver, "vivid");
            Name(c->card, "vivid");
            Name(c->bus_info, "platform:vivid-000");
            c->device_caps = vivid.caps;
            c->capabilities = vivid.caps | V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_CAPTURE;
            return 0;
        }
        case VIDIOC_G_TUNER: {
            auto* t = static_cast<v4l2_tuner*>(arg);
            if (t->index > 0) return errno = EINVAL, -1;
            const std::uint32_t index = t->index;
            *t = {};
            t->index = index;
            t->type = vivid.tunerType;  // the core's, for a radio node
            Name(t->name, "AM/FM/SW Receiver");
            t->capability = (vivid.coarse ? 0 : V4L2_TUNER_CAP_LOW) | V4L2_TUNER_CAP_STEREO | V4L2_TUNER_CAP_FREQ_BANDS |
                            V4L2_TUNER_CAP_RDS | V4L2_TUNER_CAP_RDS_BLOCK_IO | V4L2_TUNER_CAP_HWSEEK_BOUNDED;
            t->rangelow = vivid.zeroRange ? 0 : vivid.coarse ? 1400 /* 87.5 MHz */ : kAmLow;
            t->rangehigh = vivid.zeroRange ? 0 : kFmHigh / scale;
            const int delta = 800, q = vivid.sigQual;
            t->signal = std::abs(q) > delta ? 0 : static_cast<int>(0xffff - (static_cast<unsigned>(std::abs(q)) * 0xffff) / delta);
            if (vivid.overrideSignal) t->signal = vivid.signalOverride;
            t->afc = q > delta ? 0 : q;
            const auto signal = static_cast<std::uint32_t>(t->signal);
            if (std::abs(q) > delta)
                t->rxsubchans = 0;
            else if (vivid.freq < kFmLow || signal < 0x8000)
                t->rxsubchans = V4L2_TUNER_SUB_MONO;
            else
                t->rxsubchans = V4L2_TUNER_SUB_STEREO;  // the transmitter's too
            if (vivid.freq >= kFmLow && signal >= 0xc000) t->rxsubchans |= V4L2_TUNER_SUB_RDS;
            t->audmode = vivid.audmode;
            return 0;
        }
        case VIDIOC_S_TUNER: {
            const auto* t = static_cast<const v4l2_tuner*>(arg);
            if (t->index) return errno = EINVAL, -1;
            vivid.audmode = t->audmode >= V4L2_TUNER_MODE_STEREO;
            return 0;
        }
        case VIDIOC_S_FREQUENCY: {
            const auto* f = static_cast<const v4l2_frequency*>(arg);
            // v4l2-ioctl.c: a radio node's frequency is of a radio tuner.
            if (f->type != V4L2_TUNER_RADIO || f->tuner != 0) return errno = EINVAL, -1;
            vivid.lastSet = f->frequency;
            const std::uint32_t asked = f->frequency * scale;
            std::uint32_t low, high;
            if (asked >= (kFmLow + kSwHigh) / 2)
                low = kFmLow, high = kFmHigh;
            else if (asked <= (kAmHigh + kSwLow) / 2)
                low = kAmLow, high = kAmHigh;
            else
                low = kSwLow, high = kSwHigh;
            vivid.freq = std::clamp(asked, low, high);
            CalcSigQual();
            return 0;
        }
        case VIDIOC_G_FREQUENCY: {
            auto* f = static_cast<v4l2_frequency*>(arg);
            if (f->tuner != 0) return errno = EINVAL, -1;
            f->type = V4L2_TUNER_RADIO;
            f->frequency = vivid.freq / scale;
            return 0;
        }
        default: return errno = ENOTTY, -1;
    }
}

driver::SysCalls Sys() { return {Open, Ioctl, Close}; }

TEST(RadioNodeTuner, SaysWhatVividsReceiverIs) {
    Reset();
    RadioNodeTuner radio(Sys());
    std::string why;
    ASSERT_TRUE(radio.Open("/dev/radio0", why)) << why;
    EXPECT_EQ(why, "");
    const RadioNodeTuner::Info& info = radio.What();
    EXPECT_EQ(info.Driver, "vivid");
    EXPECT_EQ(info.Card, "vivid");
    EXPECT_EQ(info.BusInfo, "platform:vivid-000");
    EXPECT_EQ(info.TunerName, "AM/FM/SW Receiver");
    EXPECT_EQ(info.LowHz, 520000u);
    EXPECT_EQ(info.HighHz, 108000000u);
    EXPECT_TRUE(info.FineUnits);
    EXPECT_TRUE(info.Stereo);
    EXPECT_TRUE(info.Rds);
    EXPECT_TRUE(info.RdsBlocks);
    EXPECT_TRUE(info.HwSeek);
    std::uint64_t hz = 0;
    ASSERT_TRUE(radio.Frequency(hz, why)) << why;
    EXPECT_EQ(hz, 95000000u) << "vivid's receiver starts on 95 MHz";
    RadioNodeTuner::Signal s;
    ASSERT_TRUE(radio.Hear(s, why)) << why;
    EXPECT_EQ(s.Strength, 0xffff) << "its signal quality is 0 until the first tune";
    radio.Close();
    EXPECT_EQ(vivid.opened, 0);
    EXPECT_FALSE(radio.IsOpen());
    EXPECT_EQ(radio.What().Driver, "");
}

TEST(RadioNodeTuner, TunesAndHearsAsVividAnswers) {
    const struct {
        const char* name;
        std::uint64_t hz;
        std::uint32_t sent;  // 62.5 Hz units
        std::uint64_t took;
        int strength, afc;
        bool stereo, rds;
        const char* note;
    } cases[] = {
        {"on a station", 95000000, 1520000, 95000000, 0xffff, 0, true, true, ""},
        {"50 kHz above it: 800 units, nothing", 95050000, 1520800, 95050000, 0, 800, false, false, ""},
        {"25 kHz above: half, stereo without RDS", 95025000, 1520400, 95025000, 0x8000, 400, true, false, ""},
        {"10 kHz below: RDS from 0xc000", 94990000, 1519840, 94990000, 0xcccc, -160, true, true, ""},
        {"on the transmitter", 95500000, 1528000, 95500000, 0xffff, 0, true, true, ""},
        {"200 kHz below it: nothing, and its distance as afc", 95300000, 1524800, 95300000, 0, -3200, false, false, ""},
        {"an AM station: mono", 1000000, 16000, 1000000, 0xffff, 0, false, false, ""},
        {"a hertz that is no unit: the nearest", 95000030, 1520000, 95000000, 0xffff, 0, true, true, ""},
        {"half a hertz in the driver's units, up", 95000040, 1520001, 95000063, 0xffff - 0xffff / 800, 1, true, true, ""},
        {"between SW and FM, below the middle: SW's top, 100 kHz off its station", 30000000, 480000, 26100000, 0, 0, false,
         false,
         "/dev/radio0: the driver took 26.1 MHz for 30 MHz"},
        {"above the middle: FM's bottom", 50000000, 800000, 64000000, 0xffff, 0, true, true,
         "/dev/radio0: the driver took 64 MHz for 50 MHz"},
    };
    for (const auto& c : cases) {
        Reset();
        RadioNodeTuner radio(Sys());
        std::string why;
        ASSERT_TRUE(radio.Open("/dev/radio0", why)) << c.name << ": " << why;
        std::uint64_t took = 0;
        ASSERT_TRUE(radio.Tune(c.hz, took, why)) << c.name << ": " << why;
        EXPECT_EQ(vivid.lastSet, c.sent) << c.name;
        EXPECT_EQ(took, c.took) << c.name;
        EXPECT_EQ(why, c.note) << c.name;
        std::uint64_t now = 0;
        ASSERT_TRUE(radio.Frequency(now, why)) << c.name;
        EXPECT_EQ(now, c.took) << c.name;
        RadioNodeTuner::Signal s;
        ASSERT_TRUE(radio.Hear(s, why)) << c.name << ": " << why;
        EXPECT_EQ(s.Strength, c.strength) << c.name;
        EXPECT_EQ(s.Afc, c.afc) << c.name;
        EXPECT_EQ(s.Stereo, c.stereo) << c.name;
        EXPECT_EQ(s.Rds, c.rds) << c.name;
        EXPECT_EQ(s.Mode, RadioNodeTuner::AudMode::Stereo) << c.name;
    }
}

TEST(RadioNodeTuner, RefusesWhatItsTunerCannotTake) {
    Reset();
    RadioNodeTuner radio(Sys());
    std::string why;
    ASSERT_TRUE(radio.Open("/dev/radio0", why));
    std::uint64_t took = 7;
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_FALSE(radio.Tune(108000001, took, why));
        EXPECT_EQ(why, "/dev/radio0: 108 MHz is outside its tuner's range, 0.52 MHz to 108 MHz") << "said each time";
    }
    EXPECT_FALSE(radio.Tune(519999, took, why));
    EXPECT_EQ(why, "/dev/radio0: 0.52 MHz is outside its tuner's range, 0.52 MHz to 108 MHz");
    EXPECT_EQ(took, 7u);
    EXPECT_EQ(vivid.lastSet, 0u) << "nothing sent";
    EXPECT_TRUE(radio.Tune(108000000, took, why));
    EXPECT_EQ(took, 108000000u);
    radio.Close();
    EXPECT_FALSE(radio.Tune(95000000, took, why));
    EXPECT_EQ(why, "/dev/radio0: is not open");
}

TEST(RadioNodeTuner, CoarseUnitsRoundToTheNearest62_5kHz) {
    Reset();
    vivid.coarse = true;
    RadioNodeTuner radio(Sys());
    std::string why;
    ASSERT_TRUE(radio.Open("/dev/radio0", why)) << why;
    EXPECT_FALSE(radio.What().FineUnits);
    EXPECT_EQ(radio.What().LowHz, 87500000u);
    EXPECT_EQ(radio.What().HighHz, 108000000u);
    std::uint64_t took = 0;
    // 95.05 MHz is 1520.8 steps of 62.5 kHz: 1521, 95.0625 MHz.
    ASSERT_TRUE(radio.Tune(95050000, took, why)) << why;
    EXPECT_EQ(vivid.lastSet, 1521u);
    EXPECT_EQ(took, 95062500u);
    EXPECT_EQ(why, "") << "the node's own grid is no move";
    ASSERT_TRUE(radio.Tune(95031250, took, why));
    EXPECT_EQ(vivid.lastSet, 1521u) << "a half step rounds up";
}

TEST(RadioNodeTuner, SetsMonoAndStereo) {
    Reset();
    RadioNodeTuner radio(Sys());
    std::string why;
    ASSERT_TRUE(radio.Open("/dev/radio0", why));
    RadioNodeTuner::Signal s;
    for (const auto mode : {RadioNodeTuner::AudMode::Mono, RadioNodeTuner::AudMode::Stereo, RadioNodeTuner::AudMode::Mono}) {
        ASSERT_TRUE(radio.SetAudMode(mode, why)) << why;
        ASSERT_TRUE(radio.Hear(s, why));
        EXPECT_EQ(s.Mode, mode);
        EXPECT_EQ(vivid.audmode, mode == RadioNodeTuner::AudMode::Mono ? V4L2_TUNER_MODE_MONO : V4L2_TUNER_MODE_STEREO);
    }
    EXPECT_FALSE(radio.SetAudMode(RadioNodeTuner::AudMode::Other, why));
    EXPECT_EQ(why, "/dev/radio0: only mono or stereo can be set");
    vivid.audmode = V4L2_TUNER_MODE_LANG1_LANG2;
    ASSERT_TRUE(radio.Hear(s, why));
    EXPECT_EQ(s.Mode, RadioNodeTuner::AudMode::Other);
}

TEST(RadioNodeTuner, RefusesANodeThatIsNoRadioTuner) {
    const struct {
        const char* name;
        std::function<void()> set;
        const char* device;
        const char* why;
    } cases[] = {
        {"missing", [] {}, "/dev/radio9", "/dev/radio9: no such device: no radio card, or its driver is not loaded"},
        {"not ours", [] { vivid.openErrno = EACCES; }, "/dev/radio0",
         "/dev/radio0: permission denied (join the group video: sudo adduser $USER video)"},
        {"busy", [] { vivid.openErrno = EBUSY; }, "/dev/radio0", "/dev/radio0: cannot open: Device or resource busy"},
        {"not V4L2", [] { vivid.failing[VIDIOC_QUERYCAP] = ENOTTY; }, "/dev/radio0",
         "/dev/radio0: not a V4L2 device (VIDIOC_QUERYCAP: Inappropriate ioctl for device)"},
        {"a video node", [] { vivid.caps = kVideoCaps; }, "/dev/radio0",
         "/dev/radio0: not a radio tuner (device caps 0x05230005 without V4L2_CAP_RADIO: a video node; the card's radio is "
         "a /dev/radioN)"},
        {"a transmitter", [] { vivid.caps = kTransmitterCaps; }, "/dev/radio0",
         "/dev/radio0: not a radio tuner (device caps 0x00280800: a transmitter, V4L2_CAP_MODULATOR)"},
        {"a radio without a tuner", [] { vivid.caps = V4L2_CAP_RADIO; }, "/dev/radio0",
         "/dev/radio0: not a radio tuner (device caps 0x00040000 without V4L2_CAP_TUNER)"},
        {"no tuner 0", [] { vivid.failing[VIDIOC_G_TUNER] = EINVAL; }, "/dev/radio0",
         "/dev/radio0: not a radio tuner (VIDIOC_G_TUNER of tuner 0: Invalid argument)"},
        {"tuner 0 for television", [] { vivid.tunerType = V4L2_TUNER_ANALOG_TV; }, "/dev/radio0",
         "/dev/radio0: not a radio tuner (tuner 0 is of type 2, not V4L2_TUNER_RADIO)"},
    };
    for (const auto& c : cases) {
        Reset();
        c.set();
        RadioNodeTuner radio(Sys());
        for (int twice = 0; twice < 2; ++twice) {
            std::string why;
            EXPECT_FALSE(radio.Open(c.device, why)) << c.name;
            EXPECT_EQ(why, c.why) << c.name << ": an open says why every time";
            EXPECT_FALSE(radio.IsOpen()) << c.name;
            EXPECT_EQ(vivid.opened, 0) << c.name << ": nothing left open";
        }
    }
}

// A driver that fails or misbehaves after the open: each call fails or
// goes on as it can, and each kind is said once.
TEST(RadioNodeTuner, SaysABadDriverOnce) {
    using Call = std::function<bool(RadioNodeTuner&, std::string&)>;
    const Call tune = [](RadioNodeTuner& r, std::string& why) {
        std::uint64_t took = 0;
        return r.Tune(95000000, took, why);
    };
    const Call hear = [](RadioNodeTuner& r, std::string& why) {
        RadioNodeTuner::Signal s;
        const bool ok = r.Hear(s, why);
        EXPECT_TRUE(s.Strength >= 0 && s.Strength <= 65535);
        return ok;
    };
    const Call frequency = [](RadioNodeTuner& r, std::string& why) {
        std::uint64_t hz = 0;
        return r.Frequency(hz, why);
    };
    const Call mono = [](RadioNodeTuner& r, std::string& why) { return r.SetAudMode(RadioNodeTuner::AudMode::Mono, why); };
    const struct {
        const char* name;
        unsigned long failing;
        int err;
        Call call;
        bool ok;
        const char* why;
    } cases[] = {
        {"refuses the frequency", VIDIOC_S_FREQUENCY, EINVAL, tune, false,
         "/dev/radio0: cannot tune to 95 MHz (VIDIOC_S_FREQUENCY: Invalid argument)"},
        {"cannot say it back: what was sent stands", VIDIOC_G_FREQUENCY, EIO, tune, true,
         "/dev/radio0: cannot read its frequency back (VIDIOC_G_FREQUENCY: Input/output error)"},
        {"cannot say where it is", VIDIOC_G_FREQUENCY, EIO, frequency, false,
         "/dev/radio0: cannot read its frequency (VIDIOC_G_FREQUENCY: Input/output error)"},
        {"gone", VIDIOC_G_TUNER, ENODEV, hear, false, "/dev/radio0: cannot read its tuner (VIDIOC_G_TUNER: the device is gone)"},
        {"no audmode", VIDIOC_S_TUNER, EINVAL, mono, false, "/dev/radio0: cannot set mono (VIDIOC_S_TUNER: Invalid argument)"},
    };
    for (const auto& c : cases) {
        Reset();
        RadioNodeTuner radio(Sys());
        std::string why;
        ASSERT_TRUE(radio.Open("/dev/radio0", why)) << c.name;
        vivid.failing[c.failing] = c.err;
        EXPECT_EQ(c.call(radio, why), c.ok) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        EXPECT_EQ(c.call(radio, why), c.ok) << c.name;
        EXPECT_EQ(why, "") << c.name << ": said once";
        // A new open says it again.
        vivid.failing.clear();
        ASSERT_TRUE(radio.Open("/dev/radio0", why)) << c.name;
        vivid.failing[c.failing] = c.err;
        EXPECT_EQ(vivid.opened, 1) << c.name << ": the old descriptor closed";
        EXPECT_EQ(c.call(radio, why), c.ok) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
}

TEST(RadioNodeTuner, TakesWhatABadDriverGivesWithoutHarm) {
    Reset();
    vivid.zeroRange = true;
    vivid.fullNames = true;
    RadioNodeTuner radio(Sys());
    std::string why;
    ASSERT_TRUE(radio.Open("/dev/radio0", why));
    EXPECT_EQ(why, "/dev/radio0: its tuner gives no range (0 to 0), so no frequency is refused before the driver sees it");
    EXPECT_EQ(radio.What().Driver, std::string(16, 'x')) << "a name without its NUL ends at its field";
    EXPECT_EQ(radio.What().TunerName, std::string(32, 'x'));
    EXPECT_EQ(radio.What().LowHz, 0u);
    EXPECT_EQ(radio.What().HighHz, 0u);
    std::uint64_t took = 0;
    // Nothing to refuse it by: the driver clamps it, and that is what it took.
    ASSERT_TRUE(radio.Tune(150000000, took, why));
    EXPECT_EQ(took, 108000000u);
    EXPECT_EQ(why, "/dev/radio0: the driver took 108 MHz for 150 MHz");
    ASSERT_TRUE(radio.Tune(160000000, took, why));
    EXPECT_EQ(why, "") << "a move said once";
    EXPECT_FALSE(radio.Tune(std::uint64_t{1} << 50, took, why));
    EXPECT_EQ(why, "/dev/radio0: 1125899906.8426 MHz is beyond what a V4L2 tuner can be set to");
    for (const int signal : {-5, 70000}) {
        vivid.overrideSignal = true;
        vivid.signalOverride = signal;
        RadioNodeTuner::Signal s;
        ASSERT_TRUE(radio.Hear(s, why));
        EXPECT_EQ(s.Strength, signal < 0 ? 0 : 65535);
    }
}

// --- the card's radio node in sysfs ----------------------------------------

// A sysfs tree as the kernel lays it out for a card: the card's device with
// its nodes in video4linux/, each with a link back to the card, and
// /sys/class/video4linux's links to them.
class SysfsTree : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/rastel-radio-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
        fs::create_directories(root_ / "sys/class/video4linux");
        Reset();
        nodes_.clear();
    }
    void TearDown() override { fs::remove_all(root_); }
    void Card(const std::string& device, const std::vector<std::string>& nodes) {
        const fs::path card = root_ / "sys/devices" / device;
        for (const std::string& n : nodes) {
            fs::create_directories(card / "video4linux" / n);
            fs::create_symlink(card, card / "video4linux" / n / "device");
            fs::create_symlink(card / "video4linux" / n, root_ / "sys/class/video4linux" / n);
        }
    }
    std::string Find(const std::string& configured, const std::string& video, std::string& why) {
        return FindRadioNode({NodesOpen, NodesIoctl, NodesClose}, root_.string(), configured, video, why);
    }

    // The nodes' device caps by path; a path absent cannot be opened.
    static inline std::map<std::string, std::uint32_t> nodes_;
    static inline std::map<int, std::string> open_;
    static int NodesOpen(const char* path, int) {
        const auto n = nodes_.find(path);
        if (n == nodes_.end()) return errno = EACCES, -1;
        const int fd = 100 + static_cast<int>(open_.size());
        open_[fd] = path;
        return fd;
    }
    static int NodesClose(int fd) { return open_.erase(fd) ? 0 : (errno = EBADF, -1); }
    static int NodesIoctl(int fd, unsigned long request, void* arg) {
        if (!open_.count(fd) || request != VIDIOC_QUERYCAP) return errno = ENOTTY, -1;
        auto* c = static_cast<v4l2_capability*>(arg);
        *c = {};
        c->device_caps = nodes_.at(open_.at(fd));
        c->capabilities = c->device_caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }

    fs::path root_;
};

TEST_F(SysfsTree, FindsTheReceiverOfTheVideoNodesCard) {
    constexpr std::uint32_t tx = kTransmitterCaps;
    Card("platform/vivid.0", {"video0", "vbi0", "radio10", "radio2", "radio1", "swradio0"});
    Card("pci0000:00/0000:00:01.0", {"video1", "radio0"});
    Card("pci0000:00/0000:00:02.0", {"video2"});
    Card("platform/vivid.1", {"video3", "radio3"});
    nodes_ = {{"/dev/radio0", kReceiverCaps}, {"/dev/radio1", tx}, {"/dev/radio2", kReceiverCaps},
              {"/dev/radio10", kReceiverCaps}, {"/dev/radio3", tx}};
    fs::create_directories(root_ / "dev/v4l/by-path");
    std::ofstream(root_ / "dev/video0").put('\n');
    fs::create_symlink(root_ / "dev/video0", root_ / "dev/v4l/by-path/platform-vivid.0-video-index0");
    const struct {
        const char* name;
        std::string configured, video, found, why;
    } cases[] = {
        {"configured: as it is", "/dev/radio7", "/dev/video0", "/dev/radio7", ""},
        {"the card's first receiver, after its transmitter", "", "/dev/video0", "/dev/radio2", ""},
        {"through a link", "", (root_ / "dev/v4l/by-path/platform-vivid.0-video-index0").string(), "/dev/radio2", ""},
        {"another card's own", "", "/dev/video1", "/dev/radio0", ""},
        {"a card without a radio", "", "/dev/video2", "",
         "/dev/video2: its card (0000:00:02.0) has no radio node (no radio<N> beside video2 in sysfs)"},
        {"a card with a transmitter only", "", "/dev/video3", "",
         "/dev/video3: its card (vivid.1) has no radio receiver: /dev/radio3 is not a radio tuner"},
        {"no such node", "", "/dev/video8", "", "/dev/video8: no such V4L2 device in " + root_.string() +
                                                    "/sys/class/video4linux (No such file or directory)"},
        {"no video node", "", "/dev/null", "", "/dev/null: not a V4L2 video node (video<N>), so its card's radio is not known"},
        {"nothing to go by", "", "", "", "no radio node: none is set, and no video device to find the card's by"},
    };
    for (const auto& c : cases) {
        std::string why = "stale";
        EXPECT_EQ(Find(c.configured, c.video, why), c.found) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        EXPECT_TRUE(open_.empty()) << c.name << ": every node asked is closed";
    }
    // A receiver that cannot be asked is the one to open: its open says why.
    nodes_.erase("/dev/radio2");
    std::string why;
    EXPECT_EQ(Find("", "/dev/video0", why), "/dev/radio10") << "one that answers first";
    nodes_.erase("/dev/radio10");
    EXPECT_EQ(Find("", "/dev/video0", why), "/dev/radio2");
    EXPECT_EQ(why, "");
}

}  // namespace
}  // namespace rastel
