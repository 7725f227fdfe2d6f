// The V4L2 bridge driver against a stand-in kernel: every open and ioctl goes
// through the driver's system-call seam.
#include "v4l2/v4l2_bus.h"

#include <gtest/gtest.h>

#include "fake_kernel.h"
#include "scoped_env.h"
#include <linux/videodev2.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cerrno>
#include <cstring>
#include <vector>

namespace rastel::v4l2 {
namespace {

// The stand-in kernel: a card with one analog TV tuner. The seam takes plain
// function pointers, so its state is this one object per test.
struct FakeKernel : testing::FakeDevice {
    // The default capabilities include V4L2_CAP_DEVICE_CAPS, which makes VIDIOC_QUERYCAP below
    // fill device_caps as well. A case that replaces caps without that flag gets a device_caps
    // equal to the whole set.
    std::uint32_t caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_TUNER | V4L2_CAP_DEVICE_CAPS;
    // One tuner at index 0. A test that sets Settings::Tuner to 1 must push a second tuner first,
    // or VIDIOC_G_TUNER answers EINVAL for that index.
    std::vector<v4l2_tuner> tuners = {TvTuner()};
    // A request is recorded before frequencyErrno is checked, so refused requests appear here too.
    std::vector<v4l2_frequency> frequencies;  // every VIDIOC_S_FREQUENCY
    // Zero lets every VIDIOC_S_FREQUENCY succeed. Any other value becomes errno on a -1 return,
    // after the request has been recorded.
    int frequencyErrno = 0;

    // Builds a fresh tuner each time, so a test can edit fake.tuners[0] or append another without
    // affecting later cases.
    static v4l2_tuner TvTuner() {
        v4l2_tuner t{};
        t.type = V4L2_TUNER_ANALOG_TV;
        t.capability = V4L2_TUNER_CAP_NORM;
        // The ranges are in units of 62.5 kHz because V4L2_TUNER_CAP_LOW is not set, so 44 MHz is
        // 44 * 16 = 704.
        t.rangelow = 44 * 16;  // tuner-core's TV range, 44 to 958 MHz
        t.rangehigh = 958 * 16;
        // The strongest signal value, which StatusFromTuner maps to the picture-locked cases of
        // the status test when afc is 0.
        t.signal = 0xFFFF;
        return t;
    }
};
// The seam takes plain function pointers, so FakeIoctl reaches the per-test state only through
// this pointer. SetUp points it at the fixture's fake and TearDown clears it.
FakeKernel* kernel = nullptr;

// This is the descriptor value the FakeDeviceCalls helpers are instantiated with. FakeIoctl
// consults Calls::NotOurs with it before serving any request.
constexpr int kFd = 23;
using Calls = testing::FakeDeviceCalls<kernel, kFd>;

// Serves only the three requests the driver is expected to make. Any other request fails with
// ENOTTY, so an unexpected ioctl turns into a failed transfer rather than a silent success.
int FakeIoctl(int fd, unsigned long request, void* argument) {
    if (Calls::NotOurs(fd)) return -1;
    switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* cap = static_cast<v4l2_capability*>(argument);
            // The struct is cleared first, so the driver sees zeros in every field except the two
            // capability words.
            std::memset(cap, 0, sizeof *cap);
            cap->capabilities = kernel->caps;
            // The device's own capabilities are the card's set minus the DEVICE_CAPS flag itself.
            cap->device_caps = kernel->caps & ~V4L2_CAP_DEVICE_CAPS;
            return 0;
        }
        case VIDIOC_G_TUNER: {
            auto* t = static_cast<v4l2_tuner*>(argument);
            // An index past the list, such as 0 when a case empties tuners, fails with EINVAL as a
            // kernel would.
            if (t->index >= kernel->tuners.size()) {
                errno = EINVAL;
                return -1;
            }
            // The index is saved before the whole struct is overwritten from the table, then
            // written back. Otherwise the copy would replace it with the stored tuner's own index
            // field.
            const std::uint32_t index = t->index;
            *t = kernel->tuners[index];
            t->index = index;
            return 0;
        }
        case VIDIOC_S_FREQUENCY:
            // The request is stored before the failure check, so a refused frequency still shows
            // in fake.frequencies.
            kernel->frequencies.push_back(*static_cast<v4l2_frequency*>(argument));
            if (kernel->frequencyErrno) {
                errno = kernel->frequencyErrno;
                return -1;
            }
            return 0;
    }
    // Every other request lands here.
    errno = ENOTTY;
    return -1;
}

// Each test gets its own FakeKernel in the fixture. Cases that loop reassign it in place, so the
// global pointer set in SetUp stays valid.
class V4l2Test : public ::testing::Test {
protected:
    void SetUp() override { kernel = &fake; }
    void TearDown() override { kernel = nullptr; }

    // Builds a new driver on the fake seam each time. Two drivers in one test open the device
    // separately, which is why the address test expects /dev/video0 twice.
    std::unique_ptr<V4l2Bus> Bus(Settings s = {}) {
        return std::make_unique<V4l2Bus>(SysCalls{Calls::Open, FakeIoctl, Calls::Close}, s);
    }
    // Sends one write-only request and returns its ResultCode. The bytes vector is a by-value
    // parameter, so WriteData stays valid for the whole Access call.
    static std::uint16_t Write(V4l2Bus& bus, std::uint8_t address, std::vector<std::uint8_t> bytes) {
        TI2CRequest r{};
        r.BusAddress = address;
        r.WriteCount = static_cast<std::uint16_t>(bytes.size());
        r.WriteData = bytes.data();
        bus.Access(r);
        return r.ResultCode;
    }
    // A one-byte read into the caller's status, for the status test and the address test.
    static std::uint16_t Read(V4l2Bus& bus, std::uint8_t address, std::uint8_t& status) {
        TI2CRequest r{};
        r.BusAddress = address;
        r.ReadCount = 1;
        r.ReadData = &status;
        bus.Access(r);
        return r.ResultCode;
    }
    // Only the frequency field of each recorded request, in order, so a whole sequence can be
    // compared at once.
    std::vector<std::uint32_t> Frequencies() const {
        std::vector<std::uint32_t> out;
        for (const v4l2_frequency& f : fake.frequencies) out.push_back(f.frequency);
        return out;
    }

    // Must be declared in the fixture so SetUp can take its address before any driver is built.
    FakeKernel fake;
};

// 175.25 MHz is the divider (175.25 + 38.9) x steps: 3426 at 16 steps per MHz
// (control 0x8E), 4283 at 20 (0x8C), 6853 at 32 (0x8A); 2804 units of 62.5 kHz.
TEST_F(V4l2Test, TheProgrammingMessageBecomesThePictureCarrier) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> message;
    } cases[] = {
        {"62.5 kHz, divider first", {0x0D, 0x62, 0x8E, 0x91}},
        {"62.5 kHz, control first", {0x8E, 0x91, 0x0D, 0x62}},
        {"50 kHz, divider first", {0x10, 0xBB, 0x8C, 0x91}},
        {"50 kHz, control first", {0x8C, 0x91, 0x10, 0xBB}},
        {"31.25 kHz, divider first", {0x1A, 0xC5, 0x8A, 0x91}},  // the ratio comes after its divider
        {"31.25 kHz, control first", {0x8A, 0x91, 0x1A, 0xC5}},
    };
    // Each case starts from a fresh kernel and a fresh driver, so exactly one recorded frequency
    // belongs to this message whichever byte order it uses.
    for (const auto& c : cases) {
        fake = FakeKernel{};
        auto bus = Bus();
        EXPECT_EQ(Write(*bus, 0xC0, c.message), 0) << c.name;
        ASSERT_EQ(fake.frequencies.size(), 1u) << c.name;
        // 2804 is 175.25 MHz in 62.5 kHz units: 175.25 * 16 = 2804.
        EXPECT_EQ(fake.frequencies[0].frequency, 2804u) << c.name;
        EXPECT_EQ(fake.frequencies[0].type, V4L2_TUNER_ANALOG_TV) << c.name;
        // The request addresses tuner 0, the default in Settings.
        EXPECT_EQ(fake.frequencies[0].tuner, 0u) << c.name;
    }
}

// A kernel type's message: (divider - the standard's IF) units, whatever
// the control byte says of a ratio; its writes beside the tuner taken and
// left to the kernel, which sets those chips itself.
TEST_F(V4l2Test, AKernelTypesMessageIsDecodedByItsIf) {
    const struct {
        const char* name;
        int type;
        tuner_table::TvStandard standard;
        std::vector<std::uint8_t> message;
    } cases[] = {
        {"MK3 at B/G: 2804 + 623", 38, tuner_table::TvStandard::BG, {0x0D, 0x63, 0x8E, 0x02}},
        {"control first", 38, tuner_table::TvStandard::BG, {0x8E, 0x02, 0x0D, 0x63}},
        {"at M: 2804 + 732", 38, tuner_table::TvStandard::M, {0x0D, 0xD0, 0x8E, 0x02}},
        {"at NTSC-J: 2804 + 940", 43, tuner_table::TvStandard::NtscJ, {0x0E, 0xA0, 0x8E, 0x02}},
        {"at L': 2804 + 543", 38, tuner_table::TvStandard::Lprime, {0x0D, 0x13, 0x8E, 0x02}},
        {"the TD1316's 0xC8 is no 50 kHz ratio", 67, tuner_table::TvStandard::BG, {0x0D, 0x63, 0xC8, 0xA2}},
    };
    // With a kernel type set, the driver takes the standard's IF away from the divider. For
    // example, 0x0D63 is 3427, and 3427 - 623 gives 2804 at B/G. The ratio bits of the control
    // byte do not change the result, as the 0xC8 case shows.
    for (const auto& c : cases) {
        fake = FakeKernel{};
        Settings s;
        s.Type = tuner_table::Numbered(c.type);
        s.Standard = c.standard;
        auto bus = Bus(s);
        EXPECT_EQ(Write(*bus, 0xC0, c.message), 0) << c.name;
        // Comparing the whole vector shows a single VIDIOC_S_FREQUENCY per message.
        EXPECT_EQ(Frequencies(), (std::vector<std::uint32_t>{2804})) << c.name;
    }
    // From here on the writes go to the other chips' addresses.
    fake = FakeKernel{};
    Settings mk3;
    mk3.Type = tuner_table::Numbered(38);
    auto bus = Bus(mk3);
    EXPECT_EQ(Write(*bus, 0x86, {0x00, 0x14, 0x6E, 0x49}), 0) << "the TDA9887's, taken";
    EXPECT_EQ(Write(*bus, 0x96, {0x00, 0x14, 0x6E, 0x49}), 0);
    // The switch address is refused for a type that has no such chip.
    EXPECT_EQ(Write(*bus, 0x14, {0x14, 0x00}), kNoTuner) << "no TUV1236D switch on the MK3";
    EXPECT_TRUE(Frequencies().empty());
    // With no Type set, the driver answers only at the tuner's own address, so 0x86 is refused.
    Settings fi1216;  // the FI1216 module: nothing but its address
    auto module = Bus(fi1216);
    EXPECT_EQ(Write(*module, 0x86, {0x00, 0x14, 0x6E, 0x49}), kNoTuner);
    Settings tuv;
    // Type 68 with standard M accepts the 0x14 write, and in turn refuses 0x86.
    tuv.Type = tuner_table::Numbered(68);
    tuv.Standard = tuner_table::TvStandard::M;
    auto switched = Bus(tuv);
    EXPECT_EQ(Write(*switched, 0x14, {0x14, 0x00}), 0);
    EXPECT_EQ(Write(*switched, 0x86, {0x00}), kNoTuner) << "no TDA9887 on the TUV1236D";
}

// The bridge reads the tuner the program is told of from the same file.
TEST(V4l2Settings, TheTunerSectionsTypeAndStandard) {
    rastel::testing::ScopedEnv env;
    // mkdtemp replaces the trailing XXXXXX in place. That is why the buffer is a non-const
    // std::string and the folder path is read from it afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "rastel-v4l2-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    // LoadSettings is pointed at the temporary folder through XDG_CONFIG_HOME.
    env.Set("XDG_CONFIG_HOME", folder.string());
    // With RASTEL_CONFIG unset, the caller's own environment cannot steer LoadSettings away from
    // the temporary folder.
    env.Unset("RASTEL_CONFIG");
    const struct {
        const char* text;
        int type;  // -1: none
        tuner_table::TvStandard standard;
        const char* said;  // on standard error, in part
    } cases[] = {
        {"", -1, tuner_table::TvStandard::BG, ""},
        {"[Tuner]\nType=38\n", 38, tuner_table::TvStandard::BG, ""},
        {"[Tuner]\nType=FM1236 MK3\nStandard=NTSC-J\n", 43, tuner_table::TvStandard::NtscJ, ""},
        {"[Tuner]\nType=54\n", -1, tuner_table::TvStandard::BG, "ignoring [Tuner] Type=54: tuner type \"54\""},
        {"[Tuner]\nType=38\nStandard=PAL\n", 38, tuner_table::TvStandard::BG, "ignoring [Tuner] Standard=PAL"},
    };
    for (const auto& c : cases) {
        // The temporary stream truncates the file and is closed at the end of the statement, so
        // LoadSettings reads only this case's text.
        std::ofstream(folder / "ativideo.ini") << c.text;
        ::testing::internal::CaptureStderr();
        const Settings s = LoadSettings();
        const std::string said = ::testing::internal::GetCapturedStderr();
        // An absent Type is compared as -1, matching the cases' convention.
        EXPECT_EQ(s.Type ? s.Type->Number : -1, c.type) << c.text;
        EXPECT_EQ(s.Standard, c.standard) << c.text;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.text << ": " << said;
        if (!*c.said) {
            EXPECT_TRUE(said.empty()) << said;
        }
    }
    // The folder is removed only if every ASSERT above passed. An early failure leaves it behind.
    std::filesystem::remove_all(folder);
}

TEST_F(V4l2Test, FrequenciesRoundToTheTunersUnits) {
    // 6854 / 32 - 38.9 = 175.2875 MHz: 2804.6 units of 62.5 kHz, rounded to
    // 2805; exactly 2804600 units of 62.5 Hz (every divider gives whole ones).
    const std::vector<std::uint8_t> message = {0x8A, 0x91, 0x1A, 0xC6};
    // This first driver writes before the tuner is switched to low units.
    auto bus = Bus();
    ASSERT_EQ(Write(*bus, 0xC0, message), 0);
    // From here the tuner reports V4L2_TUNER_CAP_LOW, in units of 62.5 Hz, and its range is
    // rescaled to match. The second driver's identical message therefore gives 2804600 instead of
    // 2805.
    fake.tuners[0].capability |= V4L2_TUNER_CAP_LOW;
    fake.tuners[0].rangelow = 44 * 16000;
    fake.tuners[0].rangehigh = 958 * 16000;
    auto low = Bus();
    ASSERT_EQ(Write(*low, 0xC0, message), 0);
    EXPECT_EQ(Frequencies(), (std::vector<std::uint32_t>{2805, 2804600}));

    Settings second;
    // Using tuner index 1 needs the second tuner pushed on the next line before the driver is
    // built.
    second.Tuner = 1;
    fake.tuners.push_back(FakeKernel::TvTuner());
    auto other = Bus(second);
    ASSERT_EQ(Write(*other, 0xC0, {0x0D, 0x62, 0x8E, 0x91}), 0);
    // Only the tuner field is checked here. The frequency is the same 2804 as in the first test.
    EXPECT_EQ(fake.frequencies.back().tuner, 1u);
}

TEST_F(V4l2Test, TheStatusByteComesFromSignalAndAfc) {
    const struct {
        const char* name;
        std::uint32_t signal;
        std::int32_t afc;
        std::uint8_t status;
    } cases[] = {
        {"picture locked, no AFC: centred", 0xFFFF, 0, 0x42},
        {"picture locked, 20 kHz high", 0xFFFF, 20000, 0x42},
        {"picture locked, 100 kHz low", 0xFFFF, -100000, 0x43},  // level 1
        {"picture locked, 100 kHz high", 0xFFFF, 100000, 0x41},  // level 3
        {"picture locked, 400 kHz low", 0xFFFF, -400000, 0x44},  // level 0
        {"picture locked, 400 kHz high", 0xFFFF, 400000, 0x40},  // level 4
        {"tuner-simple: reading 1", 1 << 13, 0, 0x01},
        {"tuner-simple: reading 4", 4 << 13, 0, 0x04},
        {"nothing (cx88 without a picture): an edge", 0, 0, 0x00},
        {"vivid's grey, 1 MHz below the carrier: the lower edge", 0x8000, -16, 0x04},
        {"vivid's grey, 0.3 MHz below", 0x8000, -5, 0x04},
        {"vivid's grey, 0.3 MHz above: the upper edge", 0x8000, 5, 0x00},
        {"vivid's grey, 1 MHz above", 0x8000, 16, 0x00},
        {"tuner-simple's reading with a demodulator's afc, tuned high", 3 << 13, 60000, 0x00},
        {"strong signal, no AFC", 0xC123, 0, 0x42},
        {"weak signal, no AFC: an edge", 0x1234, 0, 0x00},
        {"weak signal, 400 kHz low", 0x1234, -400000, 0x04},
        {"strong signal, 100 kHz high", 0xC123, 100000, 0x41},
    };
    // The free function and the bus read must agree for every case: the read at 0xC1 goes through
    // VIDIOC_G_TUNER to reach the same signal and afc.
    for (const auto& c : cases) {
        EXPECT_EQ(StatusFromTuner(c.signal, c.afc), c.status) << c.name;
        fake.tuners[0].signal = c.signal;
        fake.tuners[0].afc = c.afc;
        auto bus = Bus();
        // 0xEE is a value no case expects, so a read that leaves the byte untouched fails the
        // comparison.
        std::uint8_t status = 0xEE;
        EXPECT_EQ(Read(*bus, 0xC1, status), 0) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
}

TEST_F(V4l2Test, ThePlayedTunerAnswersAtItsAddressOnly) {
    auto bus = Bus();
    EXPECT_EQ(Write(*bus, 0xC2, {0x00}), kNoTuner);
    EXPECT_TRUE(fake.opened.empty()) << "an address not ours needs no device";
    // A lone byte at the tuner's address succeeds, but VIDIOC_S_FREQUENCY is never called.
    EXPECT_EQ(Write(*bus, 0xC0, {0x00}), 0);  // the probe
    std::uint8_t status = 0;
    // The read address is the write address plus one, so 0xC3 is refused for a tuner at 0xC0.
    EXPECT_EQ(Read(*bus, 0xC3, status), kNoTuner);
    EXPECT_TRUE(fake.frequencies.empty()) << "the probe's lone byte tunes nothing";

    Settings at;
    // Moving the tuner to 0xC2 makes 0xC0 refused and 0xC2 accepted.
    at.Address = 0xC2;
    auto moved = Bus(at);
    EXPECT_EQ(Write(*moved, 0xC0, {0x00}), kNoTuner);
    EXPECT_EQ(Write(*moved, 0xC2, {0x00}), 0);
    // Two drivers, each opening the device once, despite several transfers on the first.
    EXPECT_EQ(fake.opened, (std::vector<std::string>{"/dev/video0", "/dev/video0"})) << "opened once per driver";
    moved.reset();
    bus.reset();
    // Each driver's destructor closes its own descriptor.
    EXPECT_EQ(fake.closed, 2);
}

TEST_F(V4l2Test, ProblemsAUserCanFixAreSaidOnce) {
    // A tuner that is otherwise the TV one, but reports a radio type.
    v4l2_tuner radio = FakeKernel::TvTuner();
    radio.type = V4L2_TUNER_RADIO;
    const struct {
        const char* name;
        int openErrno;
        std::uint32_t caps;
        std::vector<v4l2_tuner> tuners;
        const char* says;
    } cases[] = {
        {"no device", ENOENT, V4L2_CAP_TUNER, {}, "/dev/video0 does not exist"},
        {"no permission", EACCES, V4L2_CAP_TUNER, {}, "join the video group"},
        {"no tuner", 0, V4L2_CAP_VIDEO_CAPTURE, {}, "/dev/video0 has no tuner"},
        {"radio only", 0, V4L2_CAP_TUNER | V4L2_CAP_RADIO, {radio}, "is a radio tuner, not analog TV"},
    };
    // Each case breaks the device in one way. Six transfers must all be refused, yet produce
    // exactly one line on standard error.
    for (const auto& c : cases) {
        fake = FakeKernel{};
        fake.openErrno = c.openErrno;
        fake.caps = c.caps;
        fake.tuners = c.tuners;
        // The driver is built before the capture starts. The message is expected from the
        // transfers, not from construction.
        auto bus = Bus();
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Write(*bus, 0xC0, {0x00}), kNoTuner) << c.name;
            EXPECT_EQ(Write(*bus, 0xC0, {0x0D, 0x62, 0x8E, 0x91}), kNoTuner) << c.name;
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
        // Exactly one newline across all six transfers: the problem is reported the first time
        // only.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": said once, not per transfer";
        EXPECT_TRUE(fake.frequencies.empty()) << c.name;
    }
}

TEST_F(V4l2Test, AFrequencyTheKernelRefusesIsAFailedTransfer) {
    fake.frequencyErrno = EINVAL;
    // The top of the range is lowered to 800 MHz, so the message below falls outside it. The fake
    // also refuses the frequency with EINVAL.
    fake.tuners[0].rangehigh = 800 * 16;  // a tuner that stops short of 855.25 MHz
    auto bus = Bus();
    ::testing::internal::CaptureStderr();
    // Both identical writes return kRefused, not kNoTuner, because the device itself is fine.
    EXPECT_EQ(Write(*bus, 0xC0, {0x37, 0xE4, 0x8E, 0x34}), kRefused);
    EXPECT_EQ(Write(*bus, 0xC0, {0x37, 0xE4, 0x8E, 0x34}), kRefused);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("covers 44.00 to 800.00 MHz"), std::string::npos) << err;
    EXPECT_NE(err.find("the kernel refused"), std::string::npos) << err;
    // The two refused writes leave exactly two lines, which together carry the range text and the
    // refusal.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;

    fake.frequencyErrno = 0;
    // Clearing frequencyErrno lets the 175.25 MHz message through on the same driver.
    EXPECT_EQ(Write(*bus, 0xC0, {0x0D, 0x62, 0x8E, 0x91}), 0) << "the next one goes through";
}

TEST_F(V4l2Test, MalformedRequestsAreRefused) {
    auto bus = Bus();
    // Zero write and read counts are rejected with kBadCounts.
    TI2CRequest none{};
    none.BusAddress = 0xC0;
    bus->Access(none);
    EXPECT_EQ(none.ResultCode, kBadCounts);
    // A read count without a read buffer is also rejected.
    TI2CRequest noBuffer{};
    noBuffer.BusAddress = 0xC1;
    noBuffer.ReadCount = 1;
    bus->Access(noBuffer);
    EXPECT_EQ(noBuffer.ResultCode, kBadCounts);
}

}  // namespace
}  // namespace rastel::v4l2
