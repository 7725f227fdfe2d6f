/*
 * Tests a simulated tuner library as a program would drive it, through the I2C bus wrapper, plus
 * the simulator's settings parser, PLL decoder and station model on their own. Each SimTest case
 * clears the RASTEL_SIM_ variables and gives the simulator a private folder for its ini file and
 * saved tuning. It then calls Load or LoadFile to open the library with chosen settings, and only
 * after that uses Write, Read, Counters and the tuning entry point. A case may reload, and the
 * simulator keeps its tuning across loads in that folder, which is how cases check that a new
 * process finds the tuner as the last one left it. The other tests build SimConfig, PllDecoder or
 * StationModel directly and need no library.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <thread>
#include <cmath>
#include <cstdio>

#include "pll/pll_decoder.h"
#include "sim/sim_config.h"
#include "sim/sim_stats.h"
#include "sim/station_model.h"
#include "bus/i2cdll32.h"
#include "rastel/sim_tuning.h"
#include "rastel/tuner_status.h"
#include "scoped_env.h"

namespace rastel {
namespace {

// The simulator reads its settings once per load, so each case loads it anew.
class SimTest : public ::testing::Test {
protected:
    // Clears every simulator variable and RASTEL_CONFIG through env, which puts each one back when
    // the fixture is destroyed. This way neither the shell nor an earlier case can change what a
    // load reads.
    void SetUp() override {
        for (const char* key : {"ADDRESS", "STATIONS", "BUSCLOCK", "FAILWRITE", "FAILREAD", "FAILREADSFROM",
                                "FAILREADSAFTERWRITE", "FAILRATE", "SEED", "LOG", "BUSWAIT", "TYPE", "STANDARD", "TDA9887",
                                "RADIOSTATIONS", "RADIORDS", "RDSPI", "RDSPS", "RDSADDRESS"}) {
            env.Unset(std::string("RASTEL_SIM_") + key);
        }
        env.Unset("RASTEL_CONFIG");
        // An empty ativideo.ini of our own is found first, so no file of the
        // machine's (/etc/ativideo.ini) can change the simulator's settings.
        std::string pattern = (std::filesystem::temp_directory_path() / "rastel-sim-test-XXXXXX").string();
        // mkdtemp fills in the trailing XXXXXX of pattern in place and returns null on failure;
        // the assertion then ends SetUp before folder or the XDG variables are set.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // The temporary stream is closed at the end of the statement, which leaves a zero-length
        // file on disk.
        std::ofstream(folder / "ativideo.ini").flush();
        env.Set("XDG_CONFIG_HOME", folder.string());
        env.Set("XDG_RUNTIME_DIR", folder.string());  // where the simulated tuner keeps its tuning: ours alone
    }

    // Each key gets the RASTEL_SIM_ prefix. Values set by an earlier Load in the same case stay in
    // the environment unless this call overwrites them, because env restores only when the fixture
    // ends.
    void Load(std::initializer_list<std::pair<const char*, const char*>> settings) {
        Unload();
        for (const auto& [key, value] : settings) env.Set(std::string("RASTEL_SIM_") + key, value);
        // The bus loads the library itself. dlopen with RTLD_NOLOAD then only returns a handle to
        // that loaded copy, or null if it is not loaded, so the two entry points looked up belong
        // to the copy the bus talks to.
        bus = std::make_unique<I2cdll32>();
        ASSERT_TRUE(bus->OpenI2CBus(RASTEL_SIM_PATH));
        handle = dlopen(RASTEL_SIM_PATH, RTLD_NOW | RTLD_NOLOAD);
        // An ASSERT_ in a void helper returns from Load alone and the case goes on; that is why
        // LoadFile checks stats before calling Counters.
        stats = reinterpret_cast<RastelSimStatsFunc>(dlsym(handle, RASTEL_SIM_STATS_ENTRY));
        ASSERT_NE(stats, nullptr);
        tuning = reinterpret_cast<RastelSimTuningFunc>(dlsym(handle, RASTEL_SIM_TUNING_ENTRY));
        ASSERT_NE(tuning, nullptr);
    }

    // Unloaded for good, so that the next load reads its settings anew.
    void Unload() {
        // Clearing handle makes a second Unload, or TearDown after a failed Load, close nothing
        // twice. The test's reference is dropped before the bus's own.
        if (handle) dlclose(handle);
        handle = nullptr;
        bus.reset();
    }

    void TearDown() override {
        // Unloads before removing the folder, because the folder holds the ini file, the
        // simulator's saved tuning and any log it was told to write.
        Unload();
        std::filesystem::remove_all(folder);
    }

    // Loads the simulator on this ativideo.ini and reads its settings; what
    // it said on standard error as it did.
    std::string LoadFile(const std::string& text, std::initializer_list<std::pair<const char*, const char*>> settings = {}) {
        // Replaces the empty ini file from SetUp; the stream is flushed and closed at the end of
        // the statement, before the load reads it.
        std::ofstream(folder / "ativideo.ini") << text;
        ::testing::internal::CaptureStderr();
        Load(settings);
        // Capture runs over both the load and this first call, so complaints printed while the
        // settings are parsed end up in the returned text.
        if (stats) Counters();  // the settings are read at the first call
        return ::testing::internal::GetCapturedStderr();
    }

    // The carriers the simulated picture is given.
    std::vector<double> PictureCarriers() {
        // With no buffer and zero room the call returns how many picture carriers there are. The
        // second call fills the vector and must report the same count; it reports the full count
        // even when the buffer is smaller.
        std::vector<double> carriers(tuning(nullptr, nullptr, 0));
        EXPECT_EQ(tuning(nullptr, carriers.data(), carriers.size()), carriers.size());
        return carriers;
    }

    // Returns false when the transfer succeeds and true when it fails, as the bus calls do; that
    // is why most checks of a good write use EXPECT_FALSE.
    bool Write(std::uint8_t address, std::vector<std::uint8_t> bytes) { return bus->I2CWrite(address, bytes); }
    std::optional<std::uint8_t> Read(std::uint8_t address = 0xC1) {
        std::uint8_t b = 0;
        // Sends no bytes and reads one. Success returns the status byte and failure returns
        // nullopt. By default it reads 0xC1, the read address that goes with write address 0xC0.
        if (bus->I2CWriteRead(address, {}, &b, 1)) return std::nullopt;
        return b;
    }
    RastelSimCounters Counters() {
        // Zero-initialised so that fields the call leaves alone compare as zero.
        RastelSimCounters c{};
        stats(&c, 0);
        return c;
    }

    testing::ScopedEnv env;
    std::filesystem::path folder;
    std::unique_ptr<I2cdll32> bus;
    void* handle = nullptr;
    RastelSimStatsFunc stats = nullptr;
    RastelSimTuningFunc tuning = nullptr;
};

// The first message is divider 0x0D0E = 3342 with control 0x8E and band 0x91. The second puts
// control and band first, then divider 0x10BB = 4283. At 50 kHz steps 4283 × 0.05 = 214.15 MHz,
// and subtracting the 38.9 MHz IF used in the decoder test below gives 175.25.
TEST_F(SimTest, DecodesTheMessageInEitherOrder) {
    Load({{"STATIONS", "175.25"}});
    EXPECT_FALSE(Write(0xC0, {0x00}));  // the probe: a lone byte changes nothing
    EXPECT_FALSE(Counters().HasDivider);
    EXPECT_FALSE(Write(0xC0, {0x0D, 0x0E, 0x8E, 0x91}));
    auto c = Counters();
    EXPECT_EQ(c.Divider, 3342);
    EXPECT_EQ(c.Control, 0x8E);
    EXPECT_EQ(c.BandSwitch, 0x91);
    EXPECT_FALSE(Write(0xC0, {0xCC, 0x03, 0x10, 0xBB}));
    c = Counters();
    EXPECT_EQ(c.Divider, 4283);
    EXPECT_EQ(c.Control, 0xCC);
    EXPECT_EQ(c.BandSwitch, 0x03);
    EXPECT_EQ(Read(), 0x42);  // 50 kHz steps: 4283 is 175.25 exactly, locked and centred
    // The control byte 0xCD is 0xCC with its low bit set. A two-byte write still counts, so there
    // are four writes in all (the probe, two full messages and this one) and two reads.
    EXPECT_FALSE(Write(0xC0, {0xCD, 0x03}));
    EXPECT_EQ(Read(), 0x02) << "PLL disabled: no lock";
    EXPECT_EQ(Counters().Writes, 4u);
    EXPECT_EQ(Counters().Reads, 2u);
}

// With the tuner moved to 0xC2, writes to 0xC0 and 0xC6 fail and only 0xC3 answers reads. Its
// first reading, before anything is tuned, is the same 0x01 that
// ThePictureHasTheCarriersNotMarkedNopicture sees.
TEST_F(SimTest, AnswersAtItsAddressOnly) {
    Load({{"ADDRESS", "0xC2"}});
    EXPECT_TRUE(Write(0xC0, {0x00}));
    EXPECT_TRUE(Write(0xC6, {0x00}));
    EXPECT_FALSE(Write(0xC2, {0x00}));
    EXPECT_FALSE(Read(0xC1).has_value());
    EXPECT_TRUE(Read(0xC3).has_value());
    EXPECT_EQ(Read(0xC3), 0x01) << "nothing tuned yet: the steady reading, level 3";
    EXPECT_TRUE(Write(0xC3, {0x00})) << "a read address takes no data";
}

TEST_F(SimTest, CanHaveNoTunerAtAll) {
    // "none" takes the tuner off the bus, so a write to every address tried fails.
    Load({{"ADDRESS", "none"}});
    for (std::uint8_t a : {0xC0, 0xC2, 0xC4, 0xC6}) EXPECT_TRUE(Write(a, {0x00}));
}

TEST_F(SimTest, FailsTheTransfersItIsToldTo) {
    // FAILWRITE fails only the second write. FAILREADSFROM counts reads on their own, so the third
    // read and every one after it fail while writes still succeed.
    Load({{"FAILWRITE", "2"}, {"FAILREADSFROM", "3"}});
    EXPECT_FALSE(Write(0xC0, {0x00}));
    EXPECT_TRUE(Write(0xC0, {0x00}));
    EXPECT_FALSE(Write(0xC0, {0x00}));
    EXPECT_TRUE(Read().has_value());
    EXPECT_TRUE(Read().has_value());
    EXPECT_FALSE(Read().has_value());
    EXPECT_FALSE(Read().has_value());
}

TEST_F(SimTest, ATunerThatDiesAtAGivenMessage) {
    // Reads start failing once the second write has been made, and keep failing.
    Load({{"FAILREADSAFTERWRITE", "2"}});
    EXPECT_FALSE(Write(0xC0, {0x00}));
    EXPECT_TRUE(Read().has_value());
    EXPECT_TRUE(Read().has_value());
    EXPECT_FALSE(Write(0xC0, {0x0D, 0x0E, 0x8E, 0x91}));  // writes still go through
    EXPECT_FALSE(Read().has_value());
    EXPECT_FALSE(Read().has_value());
}

TEST_F(SimTest, RandomFailuresFollowTheirRate) {
    // A rate of 1 fails every transfer, writes and reads alike.
    Load({{"FAILRATE", "1"}});
    EXPECT_TRUE(Write(0xC0, {0x00}));
    EXPECT_FALSE(Read().has_value());
}

TEST_F(SimTest, AccountsForTheBusClock) {
    // At 100 000 Hz a bit takes 10 µs, so the 47-bit write costs 470 000 ns. The 20-bit read adds
    // 200 000 ns, for 670 000 in total.
    Load({{"BUSCLOCK", "100000"}});
    Write(0xC0, {0x0D, 0x0E, 0x8E, 0x91});  // start, 5 bytes of 9 bits, stop: 47 bits
    EXPECT_EQ(Counters().BusNanos, 470000u);
    Read();  // 20 bits
    EXPECT_EQ(Counters().BusNanos, 670000u);
}

TEST(SimConfig, BusWaitIsSleepOrSpin) {
    const struct {
        const char* value;
        bool spins;
        bool problem;
    } cases[] = {{"spin", true, false}, {" Spin ", true, false}, {"sleep", false, false}, {"nap", false, true}};
    for (const auto& c : cases) {
        // The callback must be a lambda without captures to pass as a plain function, so each
        // case's value reaches it through this function-local static, set just before the parse.
        static const char* value = nullptr;
        value = c.value;
        const sim::SimConfig config = sim::ParseSimConfig(
            [](const std::string& key, void*) -> std::optional<sim::SettingValue> {
                // The second member is left empty, since this test checks no message that names
                // where a setting came from.
                if (key == "BusWait") return sim::SettingValue{value, {}};
                return std::nullopt;
            },
            nullptr);
        // Surrounding spaces and letter case are ignored (" Spin "). An unknown word adds exactly
        // one problem and leaves the wait as sleep.
        EXPECT_EQ(config.BusWaitSpins, c.spins) << c.value;
        EXPECT_EQ(config.Problems.size(), c.problem ? 1u : 0u) << c.value;
    }
}

TEST_F(SimTest, LogsEveryTransfer) {
    const std::string log = (folder / "sim.log").string();
    // "C0" without 0x is taken as the address. The log is in the private folder, so it holds only
    // this case's transfers.
    Load({{"LOG", log.c_str()}, {"ADDRESS", "C0"}});
    Write(0xC6, {0x00});
    Write(0xC0, {0x0D, 0x0E, 0x8E, 0x91});
    Read();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // One line per transfer in order: the failed write to 0xC6, the message to 0xC0, and the read,
    // with the byte it returned.
    EXPECT_EQ(text.str(), "W C6 [00] fail 1\nW C0 [0D 0E 8E 91] ok\nR C1 [] -> [01] ok\n");
}

TEST_F(SimTest, ThePictureHasTheCarriersNotMarkedNopicture) {
    LoadFile("[Simulator]\nStations=175.25 nopicture, 182.25, 300.00 nopicture, 471.25\n");
    EXPECT_EQ(PictureCarriers(), (std::vector<double>{182.25, 471.25}));
    double partOf[1] = {0};
    // A buffer with room for one still gets the total count of 2, and only its first slot is
    // filled.
    EXPECT_EQ(tuning(nullptr, partOf, 1), 2u) << "as many as there are, whatever fits";
    EXPECT_EQ(partOf[0], 182.25);
    EXPECT_EQ(Read(), 0x01) << "nothing tuned yet";
    EXPECT_FALSE(Write(0xC0, {0xCC, 0x03, 0x10, 0xBB}));  // 175.25
    EXPECT_EQ(Read(), 0x42) << "a carrier marked nopicture still locks";
}

// Each entry that is no carrier the tuner can tune is refused by name, with
// the file and line or the variable it came from, and the others are kept.
TEST_F(SimTest, EntriesThatAreNoCarrierAreRefusedWhereTheyWereRead) {
    const std::string said = LoadFile(
        "[I2CBusDriver]\nI2C=librastel-sim.so\n; the transmitters\n[Simulator]\nBusClock=0\n"
        "Stations=175,25 5000, 1e308 nan -48.25 inf 182.25 30 nopicture 471.25 nopicture nopicture x 203.25,210.25\n"
        "Seed=none\n");
    EXPECT_EQ(PictureCarriers(), (std::vector<double>{182.25, 203.25, 210.25})) << said;
    const std::string at = (folder / "ativideo.ini").string() + ":6: ignoring Stations= entry ";
    const struct {
        const char* entry;
        const char* why;
    } refused[] = {
        {"175,25", "a decimal comma; write 175.25 for one carrier, or 175, 25 for two"},
        {"5000", "no picture carrier the tuner can tune: it tunes 48.25 to 855.25 MHz"},
        {"1e308", "no picture carrier"},
        {"nan", "no picture carrier"},
        {"-48.25", "no picture carrier"},
        {"inf", "no picture carrier"},
        {"30", "no picture carrier"},
        {"nopicture", "the carrier before it is marked already"},
        {"x", "neither a carrier in MHz nor nopicture"},
    };
    for (const auto& r : refused) {
        // Each message has to appear in full: file, line, the entry as written and the reason.
        EXPECT_NE(said.find(at + r.entry + ": " + r.why), std::string::npos) << r.entry << " in:\n" << said;
    }
    EXPECT_NE(said.find(":7: ignoring unreadable setting Seed=none"), std::string::npos) << said;
    // Nine refusals plus the Seed line make ten lines. BusClock=0 and the driver section therefore
    // produce no message.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), std::size(refused) + 1) << said;

    // From the environment, the variable is named instead.
    const std::string fromEnvironment = LoadFile("", {{"STATIONS", "48,25, 62.25"}});
    EXPECT_EQ(PictureCarriers(), (std::vector<double>{62.25}));
    EXPECT_EQ(fromEnvironment, "rastel-sim: RASTEL_SIM_STATIONS: ignoring Stations= entry 48,25: a decimal comma; "
                               "write 48.25 for one carrier, or 48, 25 for two\n");

    // Thousands of entries written the wrong way say the first of them.
    std::string many;
    // Two thousand identical refusals give 20 messages and one summary line: 20 + 1 = 21 lines,
    // with 2000 − 20 = 1980 counted as more.
    for (int i = 0; i < 2000; ++i) many += "175,25 ";
    const std::string manySaid = LoadFile("", {{"STATIONS", many.c_str()}});
    EXPECT_EQ(std::count(manySaid.begin(), manySaid.end(), '\n'), 21) << manySaid;
    EXPECT_NE(manySaid.find("rastel-sim: and 1980 more settings or entries ignored\n"), std::string::npos) << manySaid;
}

// A kernel type: the band byte its limits give, its IF, its TDA9887 for the
// picture; another type's message leaves it without lock.
TEST_F(SimTest, PlaysAKernelTypeByItsBandBytesIfAndDemodulator) {
    // The picture needs the divider and the demodulator to match the type. For 175.25 in the mid
    // band that divider is 2804 + 623 = 3427 = 0x0D63.
    Load({{"TYPE", "38"}, {"STATIONS", "175.25"}});
    const auto tuned = [this] {
        double mhz = -1;
        tuning(&mhz, nullptr, 0);
        return mhz;
    };
    EXPECT_FALSE(Write(0xC0, {0x0D, 0x63, 0x8E, 0x02}));  // 2804 + 623, the mid band
    EXPECT_EQ(Read(), 0x42) << "locked and centred";
    // tuned() reports 0 while the simulator shows no picture.
    EXPECT_EQ(tuned(), 0) << "no picture until the TDA9887 is set";
    EXPECT_FALSE(Write(0x86, {0x00, 0x14, 0x6E, 0x49}));
    EXPECT_EQ(tuned(), 175.25);
    EXPECT_FALSE(Write(0x86, {0x00, 0x14, 0x30, 0x44})) << "set for M: 45.75 MHz";
    EXPECT_EQ(tuned(), 0);
    // Puts back the setting that shows the picture, for the checks that follow.
    EXPECT_FALSE(Write(0x86, {0x00, 0x14, 0x6E, 0x49}));

    // The same divider with a low-band byte does not lock. Nor does the default module's own
    // message (0x0D62, band 0x91). The type's correct bytes with control and band first lock
    // again.
    EXPECT_FALSE(Write(0xC0, {0x0D, 0x63, 0x8E, 0x01}));
    EXPECT_EQ(Read().value() & RASTEL_STATUS_LOCK, 0) << "the low band's byte: the oscillator cannot reach it";
    EXPECT_EQ(tuned(), 0);
    EXPECT_FALSE(Write(0xC0, {0x0D, 0x62, 0x8E, 0x91})) << "the FI1216's message for 175.25";
    EXPECT_EQ(Read().value() & RASTEL_STATUS_LOCK, 0);
    EXPECT_FALSE(Write(0xC0, {0x8E, 0x02, 0x0D, 0x63})) << "control and band first";
    EXPECT_EQ(Read(), 0x42);
    // This type answers at neither 0x96 nor 0x14, so writes there fail.
    EXPECT_TRUE(Write(0x96, {0x00})) << "not where its demodulator is";
    EXPECT_TRUE(Write(0x14, {0x14, 0x00})) << "no TUV1236D switch on this type";

    // The next process finds the tuner and its demodulator as this one left
    // them; a probe's lone sub-address changes nothing.
    Load({{"TYPE", "38"}, {"STATIONS", "175.25"}});
    EXPECT_FALSE(Write(0x86, {0x00}));
    EXPECT_EQ(Read(), 0x42);
    EXPECT_EQ(tuned(), 175.25);
}

TEST_F(SimTest, EachTypesOwnWritesAndStandards) {
    // The FQ1216LME MK3's aux byte leaves the band as it was.
    Load({{"TYPE", "80"}, {"STATIONS", "175.25"}});
    // For type 80 a two-byte write after the message leaves BandSwitch at 0x02 and keeps the lock.
    EXPECT_FALSE(Write(0xC0, {0x0D, 0x63, 0x8E, 0x02}));
    EXPECT_FALSE(Write(0xC0, {0x9E, 0x60}));
    EXPECT_EQ(Counters().BandSwitch, 0x02);
    EXPECT_EQ(Read(), 0x42);
    // The TUV1236D's switch answers at 0x14; an NTSC type at M's IF.
    Load({{"TYPE", "TUV1236D"}, {"STATIONS", "175.25"}});
    EXPECT_FALSE(Write(0x14, {0x14, 0x00}));
    EXPECT_TRUE(Write(0x86, {0x00})) << "no TDA9887 on it";
    EXPECT_FALSE(Write(0xC0, {0x0D, 0xD0, 0xCE, 0x02}));
    EXPECT_EQ(Read(), 0x42);
    double mhz = 0;
    tuning(&mhz, nullptr, 0);
    EXPECT_EQ(mhz, 175.25) << "a type without a demodulator shows its picture";
    // L' on the MK3: 33.95 MHz, its demodulator at 0x96.
    Load({{"TYPE", "FM1216ME MK3"}, {"STANDARD", "L'"}, {"TDA9887", "0x96"}, {"STATIONS", "175.25"}});
    EXPECT_TRUE(Write(0x86, {0x00}));
    EXPECT_FALSE(Write(0x96, {0x00, 0x84, 0x0E, 0x53}));
    EXPECT_FALSE(Write(0xC0, {0x0D, 0x13, 0x8E, 0x02}));
    EXPECT_EQ(Read(), 0x42);
    tuning(&mhz, nullptr, 0);
    EXPECT_EQ(mhz, 175.25);
    // Carriers the type tunes that the FI1216 does not.
    Load({{"TYPE", "38"}, {"STATIONS", "44.25 900"}});
    // Both carriers are kept for this type although they lie outside the 48.25–855.25 MHz that the
    // default module accepts.
    EXPECT_EQ(PictureCarriers(), (std::vector<double>{44.25, 900}));
}

TEST_F(SimTest, TheTypeOfTheTunerSectionUnlessItsOwn) {
    // The [Tuner] section's type and standard apply. Under M the divider for 175.25 is 2804 + 732
    // = 3536 = 0x0DD0, not the 0x0D63 used for BG.
    LoadFile("[Tuner]\nType=38\nStandard=M\n[Simulator]\nStations=175.25\n");
    EXPECT_FALSE(Write(0xC0, {0x0D, 0xD0, 0x8E, 0x02}));  // 2804 + 732
    EXPECT_EQ(Read(), 0x42);
    // A Type= in [Simulator] overrides the one in [Tuner].
    LoadFile("[Tuner]\nType=38\n[Simulator]\nType=5\nStations=175.25\n");
    EXPECT_FALSE(Write(0xC0, {0x0D, 0x63, 0x8E, 0x02}));
    EXPECT_EQ(Read().value() & RASTEL_STATUS_LOCK, 0) << "the MK3's message on an FI1216-class type 5";
    EXPECT_FALSE(Write(0xC0, {0x0D, 0x63, 0x8E, 0x90}));
    EXPECT_EQ(Read(), 0x42);
    const std::string said = LoadFile("[Simulator]\nType=54\nStations=175.25\n");
    EXPECT_NE(said.find(":2: ignoring Type= entry 54: tuner type \"54\" (the kernel's 54, Philips/NXP TDA 8290/8295 + "
                        "8275/8275A/18271) is not one Rastel can tune"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("; playing the FI1216 module"), std::string::npos) << said;
    EXPECT_FALSE(Write(0xC0, {0x0D, 0x62, 0x8E, 0x91}));
    EXPECT_EQ(Read(), 0x42) << "the FI1216 module";
}

// The chip's reading of a message as the type it speaks as: FM by the 50
// kHz ratio and the type's FM band byte, television otherwise. The bytes
// are the kernel's, worked from simple_set_radio_freq and simple_set_tv_freq.
TEST(PllDecoder, ReadsAnFmMessageOfItsTypeAndLeavesTelevisionAlone) {
    struct Case {
        const char* what;
        int type;  // 0: the FI1216 module
        std::vector<std::vector<std::uint8_t>> messages;
        bool radio;
        // For radio cases RadioMHz is checked; for the others TunedMHz, the picture carrier.
        double mhz;  // FM, or the picture carrier
        bool fits;
    } cases[] = {
        // (1 600 000 + 171 200 + 400) / 800 = 2214 = 0x08A6, 0x8E & ~6 = 0x88
        {"MK3 at 100.0 from below, then its aux write", 38, {{0x08, 0xA6, 0x88, 0x19}, {0x08, 0xA6, 0x98, 0x20}}, true,
         100.0, true},
        {"MK3 at 100.0 from above", 38, {{0x88, 0x19, 0x08, 0xA6}, {0x88, 0x19, 0x98, 0x20}}, true, 100.0, true},
        {"MK3 at 87.5: 1964", 38, {{0x07, 0xAC, 0x88, 0x19}}, true, 87.5, true},
        {"MK3 at 108.0: 2374", 38, {{0x09, 0x46, 0x88, 0x19}}, true, 108.0, true},
        {"MK3 at 65.8: 1530", 38, {{0x05, 0xFA, 0x88, 0x19}}, true, 65.8, true},
        {"MK3 at 175.25 television", 38, {{0x0D, 0x63, 0x8E, 0x02}}, false, 175.25, true},
        {"MK3: the 50 kHz ratio with a television band byte", 38, {{0x08, 0xA6, 0x88, 0x01}}, false, 99.4375, true},
        {"MK3: its FM band byte at the 62.5 kHz ratio", 38, {{0x08, 0xA6, 0x8E, 0x19}}, false, 99.4375, false},
        // 33.3 MHz: (1 600 000 + 532 800 + 400) / 800 = 2666 = 0x0A6A
        {"4049 FM5, 33.3 MHz IF", 45, {{0x0A, 0x6A, 0x88, 0xA4}}, true, 100.0, true},
        // 41.3 MHz: 2826 = 0x0B0A; its band byte 0x39 is its low band's too,
        // whose control byte is 0x8E
        {"DTT761X, 41.3 MHz IF", 60, {{0x0B, 0x0A, 0x88, 0x39}}, true, 100.0, true},
        {"FM1216 MK5, its own 0x88 and band 0x09", 79, {{0x08, 0xA6, 0x88, 0x09}}, true, 100.0, true},
        {"FI1216 as type 5, band 0xA4", 5, {{0x08, 0xA6, 0x88, 0xA4}}, true, 100.0, true},
        {"FI1216 as type 5 at 100.05", 5, {{0x08, 0xA7, 0x88, 0xA4}}, true, 100.05, true},
        // The TD1316's television control byte 0xC8 is at the 50 kHz ratio
        // and its high band's byte 0xA4 is its FM one: 7540 + 623 = 0x1FE3
        {"TD1316 television in its high band", 67, {{0x1F, 0xE3, 0xC8, 0xA4}}, false, 471.25, true},
        {"TD1316 FM", 67, {{0x08, 0xA6, 0xC8, 0xA4}}, true, 100.0, true},
        {"FQ1216LME MK3, no FM: the kernel's low band", 80, {{0x08, 0xA6, 0x88, 0x01}}, false, 99.4375, true},
        {"the FI1216 module has no FM", 0, {{0x08, 0xA6, 0x88, 0xA4}}, false, 2214 / 16.0 - 38.9, true},
    };
    for (const Case& c : cases) {
        // A new decoder for each case, so nothing from an earlier case carries over. Type 0 passes
        // nullptr, which makes it the default module.
        pll::PllDecoder d;
        d.SpeakAs(c.type ? tuner_table::Numbered(c.type) : nullptr, tuner_table::TvStandard::BG);
        for (const auto& m : c.messages) d.Take(m.data(), m.size());
        EXPECT_EQ(d.Radio(), c.radio) << c.what;
        if (c.radio) {
            // Radio units are 1/16000 MHz, rounded by adding 0.5: 100.0 MHz gives 1 600 000.
            EXPECT_EQ(d.RadioUnits(), static_cast<std::uint32_t>(c.mhz * 16000 + 0.5)) << c.what;
            EXPECT_DOUBLE_EQ(d.RadioMHz(), c.mhz) << c.what;
        } else {
            EXPECT_EQ(d.RadioUnits(), 0u) << c.what;
            EXPECT_DOUBLE_EQ(d.TunedMHz(), c.mhz) << c.what;
        }
        EXPECT_EQ(d.BandFits(), c.fits) << c.what;
    }
}

std::optional<sim::SettingValue> FromMap(const std::string& key, void* context) {
    // The context must point to a map<string, string>. The source "ini:" + key becomes the prefix
    // of each problem, as the expected messages below show.
    const auto* values = static_cast<const std::map<std::string, std::string>*>(context);
    const auto it = values->find(key);
    if (it == values->end()) return std::nullopt;
    return sim::SettingValue{it->second, "ini:" + key};
}

// "100.0/7/stereo/2201/RADIO A" for each station, in order.
std::vector<std::string> Described(const std::vector<sim::RadioStation>& stations) {
    std::vector<std::string> out;
    for (const sim::RadioStation& s : stations) {
        char head[64];
        // Frequency to two decimals, then signal and mode. PI is four upper-case hex digits, and
        // PTY, PS and RT follow only when the station has RDS. That is why
        // "100.00/4/mono/D318/0//" ends with an empty name and text.
        std::snprintf(head, sizeof head, "%.2f/%d/%s", s.MHz, s.Signal, s.Stereo ? "stereo" : "mono");
        std::string d = head;
        if (s.Rds) {
            char pi[8];
            std::snprintf(pi, sizeof pi, "%04X", s.Rds->pi);
            d += std::string("/") + pi + "/" + std::to_string(s.Rds->pty) + "/" + s.Rds->ps + "/" + s.Rds->rt;
        }
        out.push_back(d);
    }
    return out;
}

TEST(SimConfig, RadioStationsAndTheirRds) {
    const struct {
        const char* name;
        std::map<std::string, std::string> values;
        std::vector<std::string> stations;
        std::vector<std::string> problems;
    } cases[] = {
        {"frequencies alone: strong and stereo", {{"Type", "38"}, {"RadioStations", "88.5, 100 107.95"}},
         {"88.50/7/stereo", "100.00/7/stereo", "107.95/7/stereo"}, {}},
        {"signal and mode", {{"Type", "38"}, {"RadioStations", "65.8:3:mono, 76:5, 95.1:6:STEREO"}},
         {"65.80/3/mono", "76.00/5/stereo", "95.10/6/stereo"}, {}},
        {"none", {{"Type", "38"}, {"RadioStations", "none"}}, {}, {}},
        {"with RDS",
         {{"Type", "43"},
          {"RadioStations", "88.5 100.0:4:mono"},
          {"RadioRds", "88.5:2201:10:\"RADIO A\":\"Hits: all day; all night\"; 100:0xD318"}},
         {"88.50/7/stereo/2201/10/RADIO A/Hits: all day; all night", "100.00/4/mono/D318/0//"}, {}},
        {"refused entries",
         {{"Type", "38"}, {"RadioStations", "64.9 108.05 100,5 99.0:8 99.5:3:quad 101:2:mono:x 90 90.0 abc"}},
         {"90.00/7/stereo"},
         {"ini:RadioStations: ignoring RadioStations= entry 64.9: no FM frequency: the radio tunes 65.00 to 108.00 MHz",
          "ini:RadioStations: ignoring RadioStations= entry 108.05: no FM frequency: the radio tunes 65.00 to 108.00 MHz",
          "ini:RadioStations: ignoring RadioStations= entry 100,5: a decimal comma; write 100.5",
          "ini:RadioStations: ignoring RadioStations= entry 99.0:8: a signal is 1 to 7, the status byte's level on the station",
          "ini:RadioStations: ignoring RadioStations= entry 99.5:3:quad: stereo or mono",
          "ini:RadioStations: ignoring RadioStations= entry 101:2:mono:x: a station is MHz, MHz:signal or "
          "MHz:signal:stereo|mono",
          "ini:RadioStations: ignoring RadioStations= entry 90.0: a station is there already",
          "ini:RadioStations: ignoring RadioStations= entry abc: not a frequency in MHz"}},
        {"refused RDS",
         {{"Type", "38"},
          {"RadioStations", "90"},
          {"RadioRds", "91:2201; 90:12345; 90:2201:32; 90:2201:1:RADIO ONE; 90; 90:2201:1:OK"}},
         {"90.00/7/stereo/2201/1/OK/"},
         {"ini:RadioRds: ignoring RadioRds= entry 91:2201: no radio station at 91 MHz",
          "ini:RadioRds: ignoring RadioRds= entry 90:12345: not a PI in hex (2201): 12345",
          "ini:RadioRds: ignoring RadioRds= entry 90:2201:32: a programme type is 0 to 31: 32",
          "ini:RadioRds: ignoring RadioRds= entry 90:2201:1:RADIO ONE: its name: at most 8 characters",
          "ini:RadioRds: ignoring RadioRds= entry 90: an entry is MHz:PI[:PTY[:PS[:RT]]]"}},
        {"the FI1216 module has no FM", {{"RadioStations", "100"}}, {},
         {"ini:RadioStations: ignoring RadioStations=: the FI1216 module has no FM"}},
        {"nor has the FQ1216LME MK3", {{"Type", "80"}, {"RadioStations", "100"}, {"RadioRds", "100:2201"}}, {},
         {"ini:RadioStations: ignoring RadioStations=: tuner type 80 (Philips FQ1216LME MK3 PAL/SECAM w/active "
          "loopthrough) has no FM",
          "ini:RadioRds: ignoring RadioRds=: tuner type 80 (Philips FQ1216LME MK3 PAL/SECAM w/active loopthrough) has "
          "no FM"}},
        {"a type without FM has no default stations", {{"Type", "59"}}, {}, {}},
    };
    for (const auto& c : cases) {
        // Problems come out in the order the entries were written; in "refused entries" 90 is kept
        // and the later 90.0 is refused as a station already there.
        const sim::SimConfig config = sim::ParseSimConfig(FromMap, const_cast<std::map<std::string, std::string>*>(&c.values));
        EXPECT_EQ(Described(config.RadioStations), c.stations) << c.name;
        EXPECT_EQ(config.Problems, c.problems) << c.name;
    }
    // A type with FM and no stations given: one in each FM band's own part,
    // some with RDS, all on the 50 kHz grid.
    const std::map<std::string, std::string> typeOnly = {{"Type", "FM1216ME MK3"}};
    // With a type that has FM and no station list, the parser supplies its own stations. The loop
    // counts them by band, RDS and mono.
    const sim::SimConfig d = sim::ParseSimConfig(FromMap, const_cast<std::map<std::string, std::string>*>(&typeOnly));
    EXPECT_TRUE(d.Problems.empty());
    int oirt = 0, japan = 0, ccir = 0, rds = 0, mono = 0;
    for (const sim::RadioStation& s : d.RadioStations) {
        oirt += s.MHz >= 65.8 && s.MHz <= 74;
        japan += s.MHz >= 76 && s.MHz < 87.5;
        ccir += s.MHz >= 87.5 && s.MHz <= 108;
        rds += s.Rds.has_value();
        mono += !s.Stereo;
        // std::remainder gives the distance to the nearest multiple of 0.05, so a value within
        // 1e-9 of zero lies on the 50 kHz grid up to rounding.
        EXPECT_NEAR(std::remainder(s.MHz, 0.05), 0, 1e-9) << s.MHz;
    }
    EXPECT_EQ(oirt, 1);
    EXPECT_EQ(japan, 1);
    EXPECT_GE(ccir, 4);
    EXPECT_GE(rds, 2);
    EXPECT_GE(mono, 2);
}

// The kernel's FM message for `mhz` on a type (simple_set_radio_freq):
// (units + IF + 400) / 800 with the control and band byte given.
std::vector<std::uint8_t> FmMessage(double mhz, unsigned ifUnits, std::uint8_t control, std::uint8_t band) {
    // Example: 100.0 MHz gives 1 600 000 units; (1 600 000 + 171 200 + 400) / 800 = 2214 = 0x08A6
    // by integer division.
    const unsigned units = static_cast<unsigned>(mhz * 16000 + 0.5);
    const unsigned div = (units + ifUnits + 400) / 800;
    // The divider's high byte comes first, masked to seven bits, then its low byte, then the
    // control and band bytes.
    return {static_cast<std::uint8_t>((div >> 8) & 0x7F), static_cast<std::uint8_t>(div & 0xFF), control, band};
}

// The status byte on FM: the lock flag, the level falling two a 50 kHz step
// from the station's own, stereo by the type's rule.
TEST_F(SimTest, FmStationsLevelAndStereoByTheTypesRule) {
    const struct {
        const char* type;
        unsigned ifUnits;
        std::uint8_t control, band;
        std::vector<std::pair<double, std::uint8_t>> reads;
    } types[] = {
        // The MK3 family: stereo is a reading of 4 (see radio_stations.cpp)
        {"38", 171200, 0x88, 0x19,
         {{100.0, 0x44}, {100.05, 0x44}, {99.95, 0x44}, {100.1, 0x43}, {100.15, 0x41}, {100.2, 0x40},
          {95.0, 0x46}, {95.05, 0x44}, {95.1, 0x42}, {90.0, 0x43}, {89.95, 0x41}, {97.5, 0x40}}},
        // Bit 4 for stereo, the level in the low bits
        {"63", 171200, 0x80, 0x19,
         {{100.0, 0x57}, {100.05, 0x55}, {100.1, 0x43}, {100.15, 0x41}, {95.0, 0x46}, {95.05, 0x44}, {97.5, 0x40}}},
        {"79", 171200, 0x88, 0x09, {{100.0, 0x57}, {100.1, 0x43}, {95.0, 0x46}}},
        {"45", 532800, 0x88, 0xA4, {{100.0, 0x57}, {99.9, 0x43}, {90.0, 0x43}}},
        {"60", 660800, 0x88, 0x39, {{100.0, 0x57}, {95.05, 0x44}}},
    };
    for (const auto& t : types) {
        // Reloads each type with three stations: 7 stereo at 100.0, 6 mono at 95.0 and 3 stereo at
        // 90.0. Every read below follows its own write.
        Load({{"TYPE", t.type}, {"RADIOSTATIONS", "100.0:7:stereo 95.0:6:mono 90.0:3:stereo"}});
        for (const auto& [mhz, status] : t.reads) {
            EXPECT_FALSE(Write(0xC0, FmMessage(mhz, t.ifUnits, t.control, t.band)));
            EXPECT_EQ(Read(), status) << "type " << t.type << " at " << mhz << " MHz";
        }
        // With the PLL disabled it reads its level, unlocked.
        EXPECT_FALSE(Write(0xC0, FmMessage(100.0, t.ifUnits, static_cast<std::uint8_t>(t.control | 0x01), t.band)));
        EXPECT_EQ(Read().value() & RASTEL_STATUS_LOCK, 0) << "type " << t.type;
    }
    // FM shows no picture, even on a type without a demodulator to set.
    Load({{"TYPE", "5"}, {"STATIONS", "99.25"}, {"RADIOSTATIONS", "100"}});
    EXPECT_FALSE(Write(0xC0, FmMessage(100.0, 171200, 0x88, 0xA4)));
    EXPECT_EQ(Read(), 0x57);
    double mhz = -1;
    tuning(&mhz, nullptr, 0);
    EXPECT_EQ(mhz, 0);
    // The FI1216 module has no FM: the same bytes are television to it.
    env.Unset("RASTEL_SIM_TYPE");
    Load({{"STATIONS", "175.25"}, {"RADIOSTATIONS", "100"}});
    EXPECT_FALSE(Write(0xC0, FmMessage(100.0, 171200, 0x88, 0xA4)));
    EXPECT_EQ(Read(), 0x01) << "nothing in reach";
}

// A search stepping 50 kHz across a station finds its middle as the middle
// of the readings at half its height or more, on either rule.
TEST_F(SimTest, AnFmPeakIsCentredOnItsStation) {
    for (const char* type : {"38", "63"}) {
        // Type 63 is driven with control byte 0x80 and type 38 with 0x88, as in the table of
        // FmStationsLevelAndStereoByTheTypesRule.
        Load({{"TYPE", type}, {"RADIOSTATIONS", "100.1:7:stereo 101.0:6:mono"}});
        for (double station : {100.1, 101.0}) {
            std::vector<std::pair<double, int>> levels;
            int top = 0;
            // Seventeen steps of 50 kHz, from 0.4 MHz below the station to 0.4 MHz above it. The
            // level is the status byte's low three bits.
            for (int k = -8; k <= 8; ++k) {
                const double mhz = station + k * 0.05;
                ASSERT_FALSE(Write(0xC0, FmMessage(mhz, 171200, std::string(type) == "63" ? 0x80 : 0x88, 0x19)));
                const int level = Read().value() & 0x07;
                levels.push_back({mhz, level});
                top = std::max(top, level);
            }
            double first = 0, last = 0;
            bool found = false;
            for (const auto& [mhz, level] : levels) {
                // Keeps readings at half the top or more: with a top of 7, level 4 is kept (8 ≥ 7)
                // and level 3 is dropped (6 < 7).
                if (2 * level < top) continue;
                if (!found) first = mhz;
                last = mhz;
                found = true;
            }
            ASSERT_TRUE(found);
            EXPECT_NEAR((first + last) / 2, station, 1e-9) << "type " << type;
            EXPECT_GT(last - first, 0.05) << "a peak of more than one step, type " << type;
        }
    }
}

// The SAA6588's latest block with sync, waited for until the condition holds
// or two seconds pass; nothing when it never does.
template <typename Condition>
bool RdsUntil(I2cdll32& bus, Condition holds) {
    // Polls until the deadline. A failed transfer returns false at once, and yield gives other
    // threads a turn between polls.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        std::uint8_t b[6] = {};
        if (bus.I2CWriteRead(0x23, {}, b, 6)) return false;
        // b[0] is the block's status; b[1] and b[2] are the block word, high byte first.
        if (holds(b[0], static_cast<std::uint16_t>(b[1] << 8 | b[2]))) return true;
        std::this_thread::yield();
    }
    return false;
}

TEST_F(SimTest, TheRdsHeardIsTheStationTunedTo) {
    Load({{"TYPE", "38"},
          {"RADIOSTATIONS", "100.0 100.3:5:mono 101.0"},
          {"RADIORDS", "100.0:2201:10:\"RADIO A\"; 101:2202:1:\"NEWS\""}});
    const auto pi = [](std::uint16_t want) {
        // Block A (number 0 in bits 7..5), in sync, received clean: the PI.
        return [want](std::uint8_t status, std::uint16_t word) {
            // Keeps only a block A word in sync, with no error bits set, that equals the wanted
            // PI.
            return (status & 0xE0) == 0 && (status & 0x10) && !(status & 0x03) && word == want;
        };
    };
    const auto noSync = [](std::uint8_t status, std::uint16_t) { return !(status & 0x10); };
    // An ASSERT_ inside the lambda ends only the lambda, not the test.
    const auto tune = [this](double mhz) { ASSERT_FALSE(Write(0xC0, FmMessage(mhz, 171200, 0x88, 0x19))); };
    EXPECT_TRUE(RdsUntil(*bus, noSync)) << "nothing tuned yet, no RDS";
    tune(100.0);
    EXPECT_TRUE(RdsUntil(*bus, pi(0x2201))) << "on the station";
    tune(100.05);
    // One 50 kHz step off the station still gives its PI, while 100.15, three steps off, gives
    // none.
    EXPECT_TRUE(RdsUntil(*bus, pi(0x2201))) << "one step beside it";
    tune(100.15);
    EXPECT_TRUE(RdsUntil(*bus, noSync)) << "between stations";
    tune(100.3);
    EXPECT_TRUE(RdsUntil(*bus, noSync)) << "a station without RDS";
    tune(100.95);
    EXPECT_TRUE(RdsUntil(*bus, pi(0x2202))) << "the next station's";
    // A television message makes the RDS lose sync.
    ASSERT_FALSE(Write(0xC0, {0x0D, 0x63, 0x8E, 0x02}));
    EXPECT_TRUE(RdsUntil(*bus, noSync)) << "television";
    // The next process finds the tuner where this one left it, on its station.
    tune(99.95);
    // After the reload the tuner is still on 99.95, one step from 100.0, so that station's PI is
    // heard again.
    Load({{"TYPE", "38"}, {"RADIOSTATIONS", "100.0 100.3:5:mono 101.0"}, {"RADIORDS", "100.0:2201"}});
    EXPECT_TRUE(RdsUntil(*bus, pi(0x2201))) << "recalled";
}

TEST(StationModel, AfcFollowsTheOffsetFromTheNearestCarrier) {
    // Each status byte below depends on the offset from the nearest of the two carriers, so 188.3
    // is judged against 189.25 and 100 against neither in reach.
    sim::StationModel m{{175.25, 189.25}};
    const struct {
        double mhz;
        std::uint8_t status;
    } cases[] = {
        {175.25, 0x42},  {175.27, 0x42},  {175.15, 0x43}, {175.35, 0x41}, {174.8, 0x44},
        {175.7, 0x40},   {174.5, 0x04},   {176.1, 0x00},  {177.0, 0x01},  {188.3, 0x04},
        {189.25, 0x42},  {100, 0x01},
    };
    for (const auto& c : cases) EXPECT_EQ(m.StatusByte(c.mhz, true, false), c.status) << c.mhz;
}

}  // namespace
}  // namespace rastel
