// The station: the settings read once into types, and one set of rules for
// both faces, through the remote control's own protocol.
#include "station/station.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <filesystem>
#include <stdexcept>
#include <fstream>

#include "config/config_file.h"
#include "fakes.h"
#include "remote/rigctl_session.h"
#include "scoped_env.h"
#include "picture/sim_picture.h"
#include "sim/station_model.h"
#include "tuning/channel_table.h"

namespace rastel {
namespace {

namespace fs = std::filesystem;

// Parses the text and types it. A text that fails to parse is reported and then typed as no file
// at all, so each case still checks the defaults.
StationSettings FromText(const std::string& text, const SettingsRequest& request = {}) {
    const std::optional<IniFile> ini = IniFile::Parse(text);
    EXPECT_TRUE(ini) << text;
    return TypeSettings(ini ? &*ini : nullptr, request);
}

// Each case gives ini text plus a command-line request, and the driver, poll mode, listen address,
// Listen error and warning count expected. --driver beats I2C=, and --listen beats Listen=, which
// beats the serving default. A bad Listen= sets remoteError, not a warning.
TEST(StationSettings, EveryKeyTheFacesReadIsTyped) {
    SettingsRequest serving;
    serving.defaultListen = "127.0.0.1:4532";
    SettingsRequest listening = serving;
    listening.listen = "[::1]:5000";
    SettingsRequest driven;
    driven.driver = "librastel-sim.so";
    const struct {
        const char* name;
        std::string text;
        SettingsRequest request;
        std::string driver;
        IdlePoll poll;
        std::string listen;  // host:port, empty: off
        bool remoteError;
        std::size_t warnings;
    } cases[] = {
        {"nothing set", "", {}, "ATI_I2C.DLL", IdlePoll::Continuous, "", false, 0},
        {"the file's driver and poll", "[i2cbusdriver]\nI2C=librastel-sim.so\n[Display]\nIdlePoll=frame\n", {},
         "librastel-sim.so", IdlePoll::Frame, "", false, 0},
        {"--driver over I2C=", "[I2CBusDriver]\nI2C=other.so\n", driven, "librastel-sim.so", IdlePoll::Continuous, "",
         false, 0},
        {"a poll mode that is none", "[Display]\nIdlePoll=sometimes\n", {}, "ATI_I2C.DLL", IdlePoll::Continuous, "",
         false, 1},
        {"Listen=", "[RemoteControl]\nListen=127.0.0.1:4600\n", {}, "ATI_I2C.DLL", IdlePoll::Continuous,
         "127.0.0.1:4600", false, 0},
        {"serving without Listen=: its default", "", serving, "ATI_I2C.DLL", IdlePoll::Continuous, "127.0.0.1:4532",
         false, 0},
        {"serving: Listen= over the default", "[RemoteControl]\nListen=127.0.0.1:4600\n", serving, "ATI_I2C.DLL",
         IdlePoll::Continuous, "127.0.0.1:4600", false, 0},
        {"--listen over Listen=", "[RemoteControl]\nListen=127.0.0.1:4600\n", listening, "ATI_I2C.DLL",
         IdlePoll::Continuous, "::1:5000", false, 0},
        {"a Listen= that is none", "[RemoteControl]\nListen=here\n", {}, "ATI_I2C.DLL", IdlePoll::Continuous, "", true,
         0},
    };
    for (const auto& c : cases) {
        const StationSettings s = FromText(c.text, c.request);
        EXPECT_EQ(s.driver, c.driver) << c.name;
        EXPECT_EQ(s.idlePoll, c.poll) << c.name;
        // The optional remote endpoint is flattened to host:port, so the bracketed [::1]:5000
        // request reads back as ::1:5000, and no endpoint reads as empty.
        EXPECT_EQ(s.remote ? s.remote->host + ":" + std::to_string(s.remote->tcpPort) : "", c.listen) << c.name;
        EXPECT_EQ(!s.remoteError.empty(), c.remoteError) << c.name;
        EXPECT_EQ(s.warnings.size(), c.warnings) << c.name;
    }
}

// Device comes from [I2CBusDriver] only when the driver is the V4L2 bridge, since an i2c-dev path
// is no video node, and [Picture] Device= overrides both. Each value that cannot be read adds one
// warning and leaves the default.
TEST(StationSettings, ThePictureSection) {
    const struct {
        const char* name;
        std::string text;
        std::string device;
        std::optional<std::uint32_t> input;
        std::string standard;
        std::size_t warnings;
    } cases[] = {
        {"nothing set", "", "/dev/video0", std::nullopt, "PAL-BG", 0},
        {"the bridge's own node", "[I2CBusDriver]\nI2C=librastel-v4l2.so\nDevice=/dev/video3\n", "/dev/video3",
         std::nullopt, "PAL-BG", 0},
        {"i2c-dev's Device is no video node", "[I2CBusDriver]\nI2C=librastel-i2cdev.so\nDevice=/dev/i2c-1\n",
         "/dev/video0", std::nullopt, "PAL-BG", 0},
        {"[Picture] over the bridge", "[I2CBusDriver]\nI2C=librastel-v4l2.so\nDevice=/dev/video3\n[Picture]\nDevice=/dev/video1\n",
         "/dev/video1", std::nullopt, "PAL-BG", 0},
        {"input and standard", "[Picture]\nInput=2\nStandard=pal-dk\n", "/dev/video0", 2u, "pal-dk", 0},
        {"values that are none", "[Picture]\nInput=tv\nStandard=PAL-Q\n", "/dev/video0", std::nullopt, "PAL-BG", 2},
    };
    for (const auto& c : cases) {
        const StationSettings s = FromText(c.text);
        EXPECT_EQ(s.picture.device, c.device) << c.name;
        EXPECT_EQ(s.picture.input, c.input) << c.name;
        EXPECT_EQ(s.picture.standardName, c.standard) << c.name;
        // Every case, bad input included, must resolve to a nonzero standard mask for the decoder.
        EXPECT_NE(s.picture.standard, 0u) << c.name;
        EXPECT_EQ(s.warnings.size(), c.warnings) << c.name;
    }
    const struct {
        const char* text;
        DeinterlaceMode mode;
        const char* warning;
    } modes[] = {
        {"", DeinterlaceMode::Bob, nullptr},
        {"[Picture]\nDeinterlace=weave\n", DeinterlaceMode::Weave, nullptr},
        {"[Picture]\nDeinterlace=Adaptive\n", DeinterlaceMode::Adaptive, nullptr},
        {"[Picture]\nDeinterlace=bob\n", DeinterlaceMode::Bob, nullptr},
        {"[Picture]\nDeinterlace=blend\n", DeinterlaceMode::Bob, "Deinterlace=blend is none of bob, weave, adaptive; taking bob"},
    };
    // Deinterlace names match in any case (Adaptive); an unknown one warns once and falls back to
    // bob, the default.
    for (const auto& m : modes) {
        const StationSettings s = FromText(m.text);
        EXPECT_EQ(s.picture.deinterlace, m.mode) << m.text;
        ASSERT_EQ(s.warnings.size(), m.warning ? 1u : 0u) << m.text;
        if (m.warning) {
            EXPECT_EQ(s.warnings[0], m.warning);
        }
    }
    // NeedPicture accepts only yes or no; anything else warns and keeps every carrier.
    EXPECT_FALSE(FromText("").needPicture) << "every carrier is a station unless asked";
    EXPECT_TRUE(FromText("[Survey]\nNeedPicture=yes\n").needPicture);
    const StationSettings maybe = FromText("[Survey]\nNeedPicture=maybe\n");
    EXPECT_FALSE(maybe.needPicture);
    ASSERT_EQ(maybe.warnings.size(), 1u);
    EXPECT_EQ(maybe.warnings[0], "NeedPicture=maybe is neither yes nor no; keeping every carrier");

    // The picture's shape, and the VBI node its signalling comes from.
    const struct {
        const char* text;
        AspectMode mode;
        const char* warning;
    } aspects[] = {
        {"", AspectMode::Automatic, nullptr},
        {"[Picture]\nAspect=auto\n", AspectMode::Automatic, nullptr},
        {"[Picture]\nAspect=4:3\n", AspectMode::Standard4x3, nullptr},
        {"[Picture]\nAspect=16:9\n", AspectMode::Wide16x9, nullptr},
        {"[Picture]\nAspect=16x9\n", AspectMode::Automatic, "Aspect=16x9 is none of auto, 4:3, 16:9; following the broadcast's signalling"},
    };
    // Aspect takes auto, 4:3 or 16:9; the spelling 16x9 is refused with one warning and falls back
    // to following the broadcast.
    for (const auto& a : aspects) {
        const StationSettings s = FromText(a.text);
        EXPECT_EQ(s.picture.aspect, a.mode) << a.text;
        ASSERT_EQ(s.warnings.size(), a.warning ? 1u : 0u) << a.text;
        if (a.warning) {
            EXPECT_EQ(s.warnings[0], a.warning);
        }
    }
    EXPECT_EQ(FromText("[Picture]\nVbiDevice=/dev/vbi2\n").picture.vbiDevice, "/dev/vbi2");
    EXPECT_EQ(FromText("").picture.vbiDevice, std::nullopt) << "found beside the capture node";
}

// Type accepts the kernel's number, its full name, or a model name in any case, and it implies the
// standard (M for FM1236 MK3, L for type 3). An untunable type or standard sets error and leaves
// no type, while a standard given for the FI1216 module only warns.
TEST(StationSettings, TheTunerSection) {
    const struct {
        const char* name;
        std::string text;
        int type;  // -1: the FI1216 module
        TvStandard standard;
        const char* error;    // in part; empty: none
        std::size_t warnings;
        std::uint64_t picture;  // the decoder's standard
    } cases[] = {
        {"nothing set: the FI1216 module", "", -1, TvStandard::BG, "", 0, V4L2_STD_PAL_BG},
        {"by number", "[Tuner]\nType=38\n", 38, TvStandard::BG, "", 0, V4L2_STD_PAL_BG},
        {"by the kernel's name", "[Tuner]\nType=Philips PAL/SECAM multi (FM1216ME MK3)\n", 38, TvStandard::BG, "", 0,
         V4L2_STD_PAL_BG},
        {"by its model, any case", "[tuner]\ntype=fm1216me mk3\n", 38, TvStandard::BG, "", 0, V4L2_STD_PAL_BG},
        {"an NTSC type: M", "[Tuner]\nType=FM1236 MK3\n", 43, TvStandard::M, "", 0, V4L2_STD_NTSC_M},
        {"a SECAM type: L", "[Tuner]\nType=3\n", 3, TvStandard::L, "", 0, V4L2_STD_SECAM_L},
        {"with a standard", "[Tuner]\nType=38\nStandard=I\n", 38, TvStandard::I, "", 0, V4L2_STD_PAL_I},
        {"the decoder's own standard wins", "[Tuner]\nType=38\nStandard=D/K\n[Picture]\nStandard=PAL-BG\n", 38,
         TvStandard::DK, "", 0, V4L2_STD_PAL_BG},
        {"a type Rastel cannot tune", "[Tuner]\nType=54\n", -1, TvStandard::BG,
         "[Tuner] Type=54: tuner type \"54\" (the kernel's 54, Philips/NXP TDA 8290/8295 + 8275/8275A/18271) is not "
         "one Rastel can tune",
         0, V4L2_STD_PAL_BG},
        {"a chip by name", "[Tuner]\nType=XC2028\n", -1, TvStandard::BG, "[Tuner] Type=XC2028: tuner type \"XC2028\"",
         0, V4L2_STD_PAL_BG},
        {"no type at all", "[Tuner]\nType=FM9999\n", -1, TvStandard::BG,
         "[Tuner] Type=FM9999: unknown tuner type \"FM9999\"", 0, V4L2_STD_PAL_BG},
        {"a standard that is none", "[Tuner]\nType=38\nStandard=PAL\n", 38, TvStandard::BG,
         "[Tuner] Standard=PAL: not a television standard Rastel tunes (B/G, D/K, I, L, L', M, N or NTSC-J)", 0,
         V4L2_STD_PAL_BG},
        {"a standard for the module: said and set aside", "[Tuner]\nStandard=M\n", -1, TvStandard::BG, "", 1,
         V4L2_STD_PAL_BG},
        {"B/G for the module: its own", "[Tuner]\nStandard=B/G\n", -1, TvStandard::BG, "", 0, V4L2_STD_PAL_BG},
    };
    for (const auto& c : cases) {
        const StationSettings s = FromText(c.text);
        EXPECT_EQ(s.tuner.type ? s.tuner.type->Number : -1, c.type) << c.name;
        EXPECT_EQ(s.tuner.standard, c.standard) << c.name;
        // error is matched as a substring, since the full message goes on past the part each case
        // names.
        if (*c.error) {
            EXPECT_NE(s.error.find(c.error), std::string::npos) << c.name << ": " << s.error;
        } else {
            EXPECT_TRUE(s.error.empty()) << c.name << ": " << s.error;
        }
        EXPECT_EQ(s.warnings.size(), c.warnings) << c.name;
        // The [Picture] standard, when given, decides the decoder's standard even where the
        // tuner's differs, as in the D/K case.
        EXPECT_EQ(s.picture.standard, c.picture) << c.name;
    }
    EXPECT_EQ(FromText("[Tuner]\nStandard=M\n").warnings.at(0),
              "Standard=M is for a kernel tuner type (Type= in [Tuner]); the FI1216 module tunes B/G as it always has");

    // The file is refused, named, with the value and why.
    const fs::path dir = fs::temp_directory_path() / ("rastel-tuner-" + std::to_string(::getpid()));
    // The process id keeps concurrent test runs out of each other's folders.
    fs::create_directories(dir);
    std::ofstream(dir / "ativideo.ini") << "[Tuner]\nType=TDA9887\n";
    SettingsRequest request;
    request.configPath = (dir / "ativideo.ini").string();
    // This loads the whole file rather than typing text: the tuner error leaves settings empty,
    // and the error starts with the file's path.
    const SettingsLoad load = LoadStationSettings(request);
    EXPECT_FALSE(load.settings);
    EXPECT_EQ(load.error.rfind((dir / "ativideo.ini").string() + ": [Tuner] Type=TDA9887: tuner type \"TDA9887\"", 0), 0u)
        << load.error;
    // Beyond the prefix, the message gives the reason TDA9887 is refused.
    EXPECT_NE(load.error.find("the IF demodulator alone"), std::string::npos) << load.error;
    fs::remove_all(dir);
}

// The station on a kernel type: its range and step are the ones it takes.
TEST(StationTuner, TakesTheTypesRangeAndOnlyItsStep) {
    // Only addresses in answering acknowledge; 0xC0 is one of the tuner addresses ProbeAddresses
    // lists.
    testing::FakeBus bus;
    bus.answering = {0xC0, 0x86};
    testing::RecordingDialogs dialogs;
    StationSettings settings;
    settings.tuner.type = TunerTypeNumbered(38);
    Station station(bus, dialogs, settings);
    ASSERT_TRUE(station.FindTuner());
    station.StartUp();
    EXPECT_EQ(station.TunerTypeInUse(), TunerTypeNumbered(38));
    // Type 38 widens the range to 44..958 MHz, past the module's limits; 0.0625 MHz beyond either
    // end is refused as Invalid.
    EXPECT_EQ(station.TuneTo(44), RemoteTarget::Outcome::Done) << "below the FI1216's 48.25";
    EXPECT_EQ(station.TuneTo(958), RemoteTarget::Outcome::Done) << "above its 855.25";
    EXPECT_EQ(station.TuneTo(43.9375), RemoteTarget::Outcome::Invalid);
    EXPECT_EQ(station.TuneTo(958.0625), RemoteTarget::Outcome::Invalid);
    // Only precision entry 2 exists for this type; entries 0 and 1 are refused.
    EXPECT_EQ(station.ChoosePrecision(0), RemoteTarget::Outcome::Invalid) << "50 kHz is the FI1216's";
    EXPECT_EQ(station.ChoosePrecision(1), RemoteTarget::Outcome::Invalid);
    EXPECT_EQ(station.ChoosePrecision(2), RemoteTarget::Outcome::Done);
    // Fast tuning and disabling the PLL are refused on a kernel type, while standard L is taken
    // and reported back.
    EXPECT_EQ(station.SetFastTuning(true), RemoteTarget::Outcome::Invalid);
    EXPECT_EQ(station.SetPllDisabled(true), RemoteTarget::Outcome::Invalid);
    EXPECT_EQ(station.SetTvStandard(TvStandard::L), RemoteTarget::Outcome::Done);
    EXPECT_EQ(station.Standard(), TvStandard::L);

    // The FI1216 module, as it always was.
    testing::FakeBus moduleBus;
    // Default settings give the FI1216 module: no kernel type, 44 MHz out of range, entry 0
    // available and standard M refused.
    Station module(moduleBus, dialogs);
    ASSERT_TRUE(module.FindTuner());
    module.StartUp();
    EXPECT_EQ(module.TunerTypeInUse(), nullptr);
    EXPECT_EQ(module.TuneTo(44), RemoteTarget::Outcome::Invalid);
    EXPECT_EQ(module.ChoosePrecision(0), RemoteTarget::Outcome::Done);
    EXPECT_EQ(module.SetTvStandard(TvStandard::M), RemoteTarget::Outcome::Invalid);
    // None of the refusals above opened a dialog box.
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A file the user names, or the search finds, that cannot be ativideo.ini:
// refused with its name, never read without bound or waited on.
TEST(StationSettings, AFileThatIsNoIniFileIsRefusedByName) {
    // remove_all first clears whatever an earlier run with the same pid left behind.
    const fs::path dir = fs::temp_directory_path() / ("rastel-station-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder.ini");
    // The explicit length writes the bytes past the embedded NUL, which a plain literal would cut
    // off at the NUL. The loader must refuse the line rather than stop reading there.
    std::ofstream(dir / "nul.ini") << std::string("[I2CBusDriver]\nI2C=librastel-sim.so\0/tmp/evil.so\n", 47);
    // One comment line alone is kMaxIniBytes long, so the file is past the size limit however the
    // limit counts the header.
    std::ofstream(dir / "big.ini") << "[I2CBusDriver]\n" << std::string(kMaxIniBytes, ';') << "\n";
    std::ofstream(dir / "good.ini") << "[I2CBusDriver]\nI2C=librastel-sim.so\n";
    // A FIFO blocks an ordinary open for reading until a writer comes, so this case checks that
    // the loader refuses it without waiting.
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    const struct {
        const char* file;
        const char* said;  // empty: read
    } cases[] = {
        {"missing.ini", "No such file or directory"},
        {"folder.ini", "is a folder"},
        {"fifo.ini", "is not a regular file"},
        {"nul.ini", "line 2 holds a NUL byte"},
        {"big.ini", "larger than 1024 KiB"},
        {"good.ini", ""},
    };
    for (const auto& c : cases) {
        SettingsRequest request;
        request.configPath = (dir / c.file).string();
        const SettingsLoad load = LoadStationSettings(request);
        // An empty said marks the one file expected to load; its path is kept in the settings.
        if (!*c.said) {
            ASSERT_TRUE(load.settings) << c.file << ": " << load.error;
            EXPECT_EQ(load.settings->driver, "librastel-sim.so");
            EXPECT_EQ(load.settings->configPath, request.configPath);
            continue;
        }
        EXPECT_FALSE(load.settings) << c.file;
        // rfind(prefix, 0) == 0 is a starts-with test: every refusal leads with the file's path.
        EXPECT_EQ(load.error.rfind(*request.configPath + ": ", 0), 0u) << "names the file: " << load.error;
        EXPECT_NE(load.error.find(c.said), std::string::npos) << c.file << ": " << load.error;
    }
    fs::remove_all(dir);
}

// The face of a test: what the station says, whether a box is open, and the
// work it is told of.
struct RecordingFace : StationFace {
    std::vector<std::string> said;
    std::vector<std::string> work;
    // held stands for an open dialog box. While it is true, the remote control refuses sets and
    // steps with RPRT -9 but still answers gets.
    bool held = false;
    void Say(Severity, const std::string& text) override { said.push_back(text); }
    bool InputHeld() const override { return held; }
    // work keeps begin and end entries, so tests can check how pieces of work nest.
    void WorkBegins(Work w) override { work.push_back("begin " + Name(w)); }
    void WorkEnds(Work w) override { work.push_back("end " + Name(w)); }
    // Every Work other than Search and Survey is recorded as command.
    static std::string Name(Work w) {
        return w == Work::Search ? "search" : w == Work::Survey ? "survey" : "command";
    }
};

using Outcome = RemoteTarget::Outcome;

// A station over a fake bus whose model locks at 175.25 and 182.25 MHz, with a rigctl session on
// its remote control.
class StationTest : public ::testing::Test {
public:
    void SetUp() override {
        // Each frequency's status byte comes from the model, so a tune locks only on its carriers.
        bus.status = [this](double mhz) { return model.StatusByte(mhz, true, false); };
        station.Attach(&view, &face);
        ASSERT_TRUE(station.FindTuner());
        station.StartUp();
        // Clearing the transfers after start-up leaves each test only the bus traffic it caused.
        bus.Clear();
    }
    // Feeds protocol lines to the session and returns everything it answered, in order.
    std::string Send(const std::string& lines) {
        session.Receive(lines);
        return session.TakeOutput();
    }

    sim::StationModel model{{175.25, 182.25}};
    testing::FakeBus bus;
    testing::RecordingView view;
    testing::RecordingDialogs dialogs;
    RecordingFace face;
    // Declared after bus and dialogs, which it is built from, and before session, which takes its
    // remote control at construction.
    Station station{bus, dialogs};
    RigctlSession session{station.RemoteControl(), "9.99"};
};

// A station on a fake bus whose carriers all lock the tuner, started as a
// face starts it, with a simulated picture of the carriers asked for.
struct StationRig {
    // With a FakeClock, the station and the view share its time, so waits can advance it; without
    // one, the station uses the steady clock.
    explicit StationRig(std::vector<double> carriers, testing::FakeClock* clock = nullptr)
        : model{std::move(carriers)},
          station{bus, dialogs, {}, clock ? clock->Source() : Station::Clock(std::chrono::steady_clock::now)} {
        bus.status = [this](double mhz) { return model.StatusByte(mhz, true, false); };
        view.clock = clock;
        station.Attach(&view, &face);
    }
    void Pictures(std::vector<double> pictured) {
        // The factory runs each time the station opens the picture. It gives a 160 by 120
        // simulated picture that shows only the pictured carriers, at the station's current
        // tuning.
        station.SetPictureSource([this, pictured] {
            return std::make_unique<SimulatedSource>(pictured, station.TuningForPicture(), 160, 120);
        });
    }
    // StartUp runs only after FindTuner succeeds.
    bool Start() {
        if (!station.FindTuner()) return false;
        station.StartUp();
        return true;
    }
    sim::StationModel model;
    testing::FakeBus bus;
    testing::RecordingDialogs dialogs;
    testing::RecordingView view;
    RecordingFace face;
    Station station;
};

// What each face would do through its controls or a client, by one rule set.
TEST_F(StationTest, OneSetOfRules) {
    // Each case runs with the box state set by before and starts from 170 MHz, so a get answers
    // 170000000. Frequencies go in Hz, 471250000 being 471.25 MHz. Unknown channels, precisions
    // and bands, and frequencies beyond the tuner, answer RPRT -1.
    const struct {
        const char* name;
        std::function<void(StationTest&)> before;  // nothing: the station is idle
        const char* command;
        const char* answer;
    } cases[] = {
        {"a channel", nullptr, "rastel_channel R6\n", "RPRT 0\n"},
        {"a frequency", nullptr, "F 471250000\n", "RPRT 0\n"},
        {"beyond the tuner", nullptr, "F 900000000\n", "RPRT -1\n"},
        {"no such channel", nullptr, "rastel_channel E99\n", "RPRT -1\n"},
        {"no such entry", nullptr, "rastel_precision 3\n", "RPRT -1\n"},
        {"no such band", nullptr, "rastel_band 4\n", "RPRT -1\n"},
        {"a box waits: a set is refused", [](StationTest& t) { t.face.held = true; }, "F 175250000\n", "RPRT -9\n"},
        {"a box waits: a get is answered", [](StationTest& t) { t.face.held = true; }, "f\n", "170000000\n"},
        {"a box waits: a step is refused", [](StationTest& t) { t.face.held = true; }, "rastel_step up\n", "RPRT -9\n"},
    };
    for (const auto& c : cases) {
        face.held = false;
        if (c.before) c.before(*this);
        // Every case starts from the same frequency, whatever the previous command tuned.
        station.TuneTo(170);
        EXPECT_EQ(Send(c.command), c.answer) << c.name;
    }
    face.held = false;
    // The station's own calls refuse what no line or entry has.
    EXPECT_EQ(station.PickChannel(0), Outcome::Invalid);
    EXPECT_EQ(station.PickChannel(station.State().ChannelCount + 1), Outcome::Invalid);
    EXPECT_EQ(station.ChoosePrecision(-1), Outcome::Invalid);
    EXPECT_EQ(station.PressBandButton(0), Outcome::Invalid);
    EXPECT_EQ(station.TuneTo(std::nan("")), Outcome::Invalid);
}

// onProcessEvents runs between search steps. Once, while scanning, it sends five commands: step,
// scan and survey start new work and are refused with RPRT -9, while the band change and stop are
// taken. Stop ends the search as Stopped.
TEST_F(StationTest, DuringASearchOnlyWhatActsBetweenStepsIsTaken) {
    std::string answers;
    view.onProcessEvents = [&] {
        // The guard sends the batch only once, and only while the search is actually running.
        if (!answers.empty() || !station.Scanning()) return;
        answers = Send("rastel_step up\nrastel_scan down\nrastel_survey\nrastel_band 2\nrastel_stop\n");
    };
    EXPECT_EQ(station.Search(+1), Outcome::Stopped) << "rastel_stop ended it";
    EXPECT_EQ(answers, "RPRT -9\nRPRT -9\nRPRT -9\nRPRT 0\nRPRT 0\n");
    EXPECT_FALSE(station.Scanning());
}

// Picking E5 tunes 175.25, so scan up stops at the next carrier, 182.25. Each remote command is
// wrapped in a command piece of work, with the search or survey nested inside.
TEST_F(StationTest, TheFaceHearsOfEachPieceOfWorkAndOfWhatTheStationSays) {
    EXPECT_EQ(Send("rastel_channel E5\n"), "RPRT 0\n");
    EXPECT_EQ(view.channel, station.State().ShownChannel) << "the list shows the line picked";
    EXPECT_EQ(Send("rastel_precision 0\n"), "RPRT 0\n");
    EXPECT_EQ(view.precision, 0) << "and the entry chosen";
    face.work.clear();
    EXPECT_EQ(Send("rastel_scan up\n"), "182250000\n");
    EXPECT_EQ(face.work, (std::vector<std::string>{"begin command", "begin search", "end search", "end command"}));
    face.work.clear();
    const std::string survey = Send("rastel_survey 2\n");
    // The survey's first line is the E5 station at 175250000 Hz; 19 is that line's length with its
    // newline.
    EXPECT_EQ(survey.substr(0, 19), "175250000 E5 0 1 2\n") << survey;
    EXPECT_TRUE(survey.ends_with("RPRT 0\n")) << survey;
    EXPECT_EQ(face.work, (std::vector<std::string>{"begin command", "begin survey", "end survey", "end command"}));

    // The core's own trouble reaches the face; it prints nothing itself.
    struct Throwing : testing::RecordingView {
        void EnableStepping(bool on) override {
            if (on) throw std::runtime_error("gone");  // as the search ends
        }
    } throwing;
    station.Attach(&throwing, &face);
    ::testing::internal::CaptureStderr();
    (void)station.Search(+1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The usual view is reattached before asserting, so a failure here does not leave the throwing
    // one in place.
    station.Attach(&view, &face);
    ASSERT_FALSE(face.said.empty());
    EXPECT_EQ(face.said.back(), "cannot give the search buttons back: gone");
}

// Each station's picture in the survey, on the simulated picture: the class
// of what each carrier shows, and NeedPicture keeping exactly those with one.
TEST(StationSurvey, EachStationWithItsPicture) {
    const struct {
        const char* name;
        std::vector<double> carriers;  // every one locks the tuner
        std::vector<double> pictured;  // of those, the ones with a picture
    } sets[] = {
        {"all with pictures", {175.25, 182.25, 471.25}, {175.25, 182.25, 471.25}},
        {"a sound carrier between two stations", {175.25, 180.75, 182.25}, {175.25, 182.25}},
        {"none with a picture", {300.0, 600.0}, {}},
        {"a modulator at the range's top", {175.25, 855.25}, {175.25}},
    };
    for (const auto& set : sets) {
        for (const bool need : {false, true}) {
            SCOPED_TRACE(std::string(set.name) + (need ? ", NeedPicture" : ""));
            StationRig rig{set.carriers};
            Station& station = rig.station;
            rig.Pictures(set.pictured);
            ASSERT_TRUE(rig.Start());
            const std::optional<SurveyResult> result = station.RunSurvey(0, need);
            ASSERT_TRUE(result);
            EXPECT_FALSE(station.PictureOpen()) << "opened for the survey, closed after it";
            std::vector<double> found;
            for (const SurveyStation& s : result->stations) {
                found.push_back(s.mhz);
                EXPECT_TRUE(s.pictured) << s.mhz;
                const bool hasPicture = std::find(set.pictured.begin(), set.pictured.end(), s.mhz) != set.pictured.end();
                EXPECT_EQ(s.picture.kind, hasPicture ? PictureClass::Colour : PictureClass::NoPicture) << s.mhz;
                EXPECT_EQ(s.thumbnail.width, 160) << s.mhz;
                EXPECT_GE(s.framesWaited, 1) << s.mhz;
                EXPECT_LE(s.framesWaited, 4) << s.mhz << ": the first frame after the tune, the next to confirm it";
            }
            EXPECT_EQ(found, need ? set.pictured : set.carriers);
        }
    }
}

// A survey's listener that records what it hears, and can throw where a
// window's or a file's trouble would.
struct Listener : SurveyListener {
    // Called for each station filed; tests use it to throw, to take a lease, or to mark the bus
    // dead.
    std::function<void(const SurveyStation&)> onStation;
    int finished = 0;
    void SurveyProgress(double, std::chrono::milliseconds) override {}
    void SurveyStationFound(const SurveyStation& s, bool) override {
        if (onStation) onStation(s);
    }
    void SurveySampled(const SurveySample&) override {}
    // Counts the finish calls, which must come once even when the survey failed.
    void SurveyFinished(const SurveyResult&) override { ++finished; }
};

// Each survey of a long-running station counts its own frames: the third
// pictures its stations as soon as the first did, and a taker that joins
// while one runs gets frames at once and keeps them after it.
TEST(StationSurvey, SurveysOneAfterAnotherEachPictureTheirStations) {
    // Three carriers, all pictured; each RunSurvey(2) must return two of them, each classed Colour
    // within four frames.
    StationRig rig{{175.25, 182.25, 471.25}};
    Station& station = rig.station;
    rig.Pictures({175.25, 182.25, 471.25});
    ASSERT_TRUE(rig.Start());
    std::unique_ptr<PictureLease> joined;
    std::atomic<int> woken{0};
    Listener listener;
    station.SetSurveyListener(&listener);
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("survey " + std::to_string(run));
        // Reassigned each run so it captures that run's number; only in run 2 does the first
        // station filed take a lease.
        listener.onStation = [&](const SurveyStation&) {
            std::string why;
            // The lease's callback counts the frames delivered while the survey still holds the
            // picture.
            if (run == 2 && !joined) joined = station.LeasePicture([&] { ++woken; }, why);
        };
        const std::optional<SurveyResult> result = station.RunSurvey(2);
        ASSERT_TRUE(result);
        ASSERT_EQ(result->stations.size(), 2u);
        for (const SurveyStation& s : result->stations) {
            EXPECT_TRUE(s.pictured) << s.mhz;
            EXPECT_EQ(s.picture.kind, PictureClass::Colour) << s.mhz;
            EXPECT_LE(s.framesWaited, 4) << s.mhz << ": as many frames as the first survey's stations waited";
        }
        if (run == 2) {
            ASSERT_TRUE(joined) << "a lease taken while the survey held the picture";
            EXPECT_GT(woken.load(), 0) << "woken by the survey's frames";
            EXPECT_TRUE(station.PictureOpen()) << "the survey's end leaves it open for the taker that joined";
            SharedShot shot;
            // Asks for one frame past what the lease has seen, so a pass shows frames still
            // arriving after the survey.
            EXPECT_TRUE(joined->WaitFor(joined->Frames() + 1, std::chrono::seconds(5), shot)) << "and frames go on coming";
            // Letting go of the last lease must close the picture, which the check after this
            // branch confirms for every run.
            joined.reset();
        }
        EXPECT_FALSE(station.PictureOpen()) << "the last lease let go closes it";
    }
    station.SetSurveyListener(nullptr);
}

// An error out of a survey (a listener's, memory) is a failure, said once
// and answered as one, and the station is free for the next piece of work.
TEST_F(StationTest, ASurveyThatThrowsFailsAndLeavesTheStationFree) {
    // A listener that throws at the first station filed, as a full disk would while writing the
    // list.
    Listener listener;
    listener.onStation = [](const SurveyStation&) { throw std::runtime_error("cannot write the list: No space left on device"); };
    station.SetSurveyListener(&listener);
    // RunSurvey still returns a result, carrying the error text and not whole, rather than letting
    // the exception escape.
    std::optional<SurveyResult> result = station.RunSurvey(2);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, "cannot write the list: No space left on device");
    EXPECT_FALSE(result->Whole());
    EXPECT_EQ(listener.finished, 1) << "the listener hears that it is over";
    // The error is shown once, as a dialog box.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "cannot write the list: No space left on device");
    EXPECT_FALSE(station.Busy());
    EXPECT_EQ(station.Step(StepButton::Up), Outcome::Done) << "a step after it is taken";
    // A client's survey with the throwing listener answers RPRT -7 and no station lines. A search
    // works after it, and once the listener is removed a survey runs to RPRT 0.
    EXPECT_EQ(Send("rastel_survey 2\n"), "RPRT -7\n") << "a client hears of the failure, and no stations";
    EXPECT_EQ(Send("rastel_scan up\n"), "182250000\n") << "and can search after it";
    station.SetSurveyListener(nullptr);
    const std::string whole = Send("rastel_survey 2\n");
    EXPECT_TRUE(whole.ends_with("RPRT 0\n")) << whole;
}

// A tuner that stops answering: where no one closes a box (rastelctl, a
// remote client) a search, or a survey's search, ends at its third failed
// transfer with what it found; the window goes on through them, a box and a
// pause each, until STOP.
TEST(StationFailures, WorkEndsAtFailingTransfersWhereNoOneClosesABox) {
    // Work ends by itself after failed transfers when the station is told to end on failures or
    // the request came from a client; only the window's own search goes on until STOP.
    const struct {
        const char* name;
        bool terminal;   // rastelctl's station; else the window's
        bool remote;     // asked by a client of the remote control
        bool survey;
        const char* answer;  // for a client
    } cases[] = {
        {"rastelctl's search", true, false, false, nullptr},
        {"rastelctl's survey", true, false, true, nullptr},
        {"a client's search in the window", false, true, false, "RPRT -6\n"},
        {"a client's survey in the window", false, true, true, "RPRT -6\n"},
        {"the window's own search", false, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeClock clock;
        StationRig rig{{175.25, 471.25}, &clock};
        Station& station = rig.station;
        testing::FakeBus& bus = rig.bus;
        testing::RecordingDialogs& dialogs = rig.dialogs;
        // true is rastelctl's behaviour: failed transfers end the work by themselves.
        station.EndWorkOnFailures(c.terminal);
        ASSERT_TRUE(rig.Start());
        station.TuneTo(170.0);
        // A survey's tuner stops answering once its first station is
        // filed; a search's has stopped before it starts.
        bool dead = !c.survey;
        // The bus fails every transfer while dead is true, checked at each transfer.
        bus.fails = [&](const testing::Transfer&) { return dead; };
        Listener listener;
        // Turning the bus dead at the first station filed lets the survey keep that one station.
        listener.onStation = [&](const SurveyStation&) { dead = true; };
        station.SetSurveyListener(&listener);
        // The window's user presses STOP after five boxes.
        rig.view.onWait = [&](std::chrono::milliseconds atMost) {
            // Each wait advances the fake clock by its full length, so the pauses between boxes
            // take no real time.
            clock.now += atMost;
            if (dialogs.boxes.size() >= 5) station.Stop();
        };
        // FailedTransfers is a running total, so the count is taken relative to its value before
        // the work.
        const unsigned failedBefore = station.FailedTransfers();
        RigctlSession session{station.RemoteControl(), "9.99"};
        std::string answer;
        std::optional<SurveyResult> result;
        Outcome outcome = Outcome::Done;
        if (c.remote) {
            session.Receive(c.survey ? "rastel_survey 2\n" : "rastel_scan up\n");
            answer = session.TakeOutput();
        } else if (c.survey) {
            result = station.RunSurvey(2);
        } else {
            outcome = station.Search(+1);
        }
        const unsigned failed = station.FailedTransfers() - failedBefore;
        // In every case the station is free afterwards.
        EXPECT_FALSE(station.Busy());
        if (c.answer) {
            EXPECT_TRUE(answer.ends_with(c.answer)) << answer;
            if (c.survey) {
                EXPECT_EQ(answer.substr(0, 13), "175250000 E5 ") << "what it found: " << answer;
            }
        }
        if (c.terminal || c.remote) {
            // The bound allows kSearchFailures failed transfers for the work, and as many again
            // for putting the tuner back.
            EXPECT_LE(failed, 2 * Station::kSearchFailures) << "it ends there, and puts the tuner back once";
            if (result) {
                EXPECT_TRUE(result->transferFailed);
                ASSERT_EQ(result->stations.size(), 1u) << "with what it found";
                EXPECT_EQ(result->stations[0].mhz, 175.25);
            } else if (!c.remote) {
                EXPECT_EQ(outcome, Outcome::TransferFailed);
                EXPECT_TRUE(station.LastSearchFailed());
            }
        } else {
            // In the window each failure brings a box, and STOP comes only after the fifth, so at
            // least five transfers failed.
            EXPECT_TRUE(station.LastSearchStopped()) << "only STOP ends it";
            EXPECT_GE(failed, 5u);
            EXPECT_FALSE(station.LastSearchFailed());
        }
    }
}

// Sources that give no picture: one that never starts, one whose frames
// never come, one that vanishes after a few.
class NoFrameSource final : public FrameSource {
public:
    // starts decides whether Start succeeds; frames is how many frames come before the source
    // fails, with -1 meaning none ever come.
    NoFrameSource(bool starts, int frames) : starts_(starts), left_(frames) {}
    // The comma expression fills why with the refusal and yields false, only when the source is
    // not to start.
    bool Start(std::string& why) override { return starts_ || (why = "/dev/null: is no V4L2 device", false); }
    void Stop() override {}
    // left_-- compares the old value. With frames 4, calls see 4, 3, 2 and 1 and each gives a
    // frame; the fifth sees 0 and reports the device gone.
    Next Wait(RgbFrame& frame, DecoderStatus&, Time& captured, std::string& why, std::chrono::milliseconds atMost) override {
        if (left_ < 0) {  // a driver that drops every buffer
            // Sleeping through the whole allowance and returning None models frames that never
            // come, so the station's own timeout must act.
            std::this_thread::sleep_for(atMost);
            return Next::None;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (left_-- == 0) return why = "/dev/video-fake: Input/output error", Next::Gone;
        captured = std::chrono::steady_clock::now();
        frame = SimulatedPicture({175.25}, 175.25, 160, 120, 0);
        return Next::Frame;
    }

private:
    bool starts_;
    int left_;
};

// A picture that cannot be had, or is lost during the survey, is said once
// with why; where only stations with a picture were to be kept, nothing is
// kept, since every carrier would be filed without it.
TEST(StationSurvey, APictureLostIsSaidAndANeededOneEndsTheSurvey) {
    // The cases cover a source that fails to start, is missing, never yields frames or breaks
    // after four, with NeedPicture on or off. The result is whole only when pictures were not
    // needed.
    const struct {
        const char* name;
        bool configured;
        bool starts;
        int frames;  // -1: none ever come
        bool need;
        const char* said;  // the start of the one line said about it
        bool whole;
    } cases[] = {
        {"no V4L2 device, pictures needed", true, false, 0, true, "no picture: /dev/null: is no V4L2 device", false},
        {"no V4L2 device", true, false, 0, false, "no picture: /dev/null: is no V4L2 device", true},
        {"no picture device set, pictures needed", false, false, 0, true, "no picture: no picture device is set", false},
        {"every frame dropped, pictures needed", true, true, -1, true,
         "the picture was lost during the survey: no frame came from the picture device in 2 s", false},
        {"every frame dropped", true, true, -1, false,
         "the picture was lost during the survey: no frame came from the picture device in 2 s", true},
        {"a streaming error on the way", true, true, 4, false,
         "the picture was lost during the survey: /dev/video-fake: Input/output error", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Five carriers, so a survey that keeps going files all five.
        StationRig rig{{175.25, 182.25, 471.25, 495.25, 503.25}};
        Station& station = rig.station;
        if (c.configured) {
            // Left unconfigured, the station has no picture factory, which gives the no-device
            // line.
            station.SetPictureSource([&] { return std::make_unique<NoFrameSource>(c.starts, c.frames); });
        }
        ASSERT_TRUE(rig.Start());
        const std::optional<SurveyResult> result = station.RunSurvey(0, c.need);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->Whole(), c.whole);
        // Whenever pictures were needed, the loss must be recorded in pictureLost.
        EXPECT_FALSE(result->pictureLost.empty() && c.need);
        std::vector<std::string> about;
        // Only lines that mention picture are counted, and exactly one must exist, however many
        // stations met the loss.
        for (const std::string& line : rig.face.said) {
            if (line.find("picture") != std::string::npos) about.push_back(line);
        }
        ASSERT_EQ(about.size(), 1u) << "said once";
        EXPECT_EQ(about[0].rfind(c.said, 0), 0u) << about[0];
        if (c.whole) {
            EXPECT_EQ(result->stations.size(), 5u) << "every carrier, without its picture from there on";
            // Where frames never come, the last station is filed without a picture.
            if (c.frames < 0) {
                EXPECT_FALSE(result->stations.back().pictured);
            }
        }
        EXPECT_FALSE(station.PictureOpen());
        EXPECT_FALSE(station.Busy());
    }
}

// The station is built without a bus, so OpenBus loads the named driver itself. A library that
// cannot be loaded yields false, one line to the face starting with the driver name, and nothing
// on stderr.
TEST(Station, ADriverThatCannotBeLoadedIsSaidToTheFace) {
    testing::RecordingDialogs dialogs;
    RecordingFace face;
    StationSettings settings;
    settings.driver = "librastel-nothing-of-the-kind.so";
    Station station(dialogs, settings);
    station.Attach(nullptr, &face);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(station.OpenBus());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(face.said.size(), 1u);
    EXPECT_EQ(face.said[0].rfind("cannot load bus driver librastel-nothing-of-the-kind.so: ", 0), 0u) << face.said[0];
    // ProbeAddresses is static: the tuner addresses probed, as text for messages.
    EXPECT_EQ(Station::ProbeAddresses(), "0xC0, 0xC6, 0xC4 or 0xC2");
}

// The FM frequency the last radio message to 0xC0 tuned (type 38: band
// byte 0x19 after or before the divider, 50 kHz steps over 10.7 MHz).
double RadioTunedMHz(const testing::FakeBus& bus) {
    // Walks the transfers newest first, so the result is the last radio tune. Writes to other
    // addresses, reads, and messages whose last byte is 0x20 are passed over.
    for (auto t = bus.transfers.rbegin(); t != bus.transfers.rend(); ++t) {
        if (t->address != 0xC0 || t->readCount || t->data.size() != 4 || t->data[3] == 0x20) continue;
        // Band byte 0x19 last means the divider is in bytes 0 and 1; in second place, it means
        // bytes 2 and 3 hold it. Any other layout returns 0.
        const bool dividerFirst = t->data[3] == 0x19;
        if (!dividerFirst && t->data[1] != 0x19) return 0;
        const std::uint8_t hi = dividerFirst ? t->data[0] : t->data[2], lo = dividerFirst ? t->data[1] : t->data[3];
        // Traced: 95.0 MHz is (95.0 + 10.7) / 0.05 = 2114 = 0x0842, sent as hi 0x08 and lo 0x42,
        // and 2114 * 0.05 - 10.7 reads back 95.0.
        return ((hi << 8) | lo) * 0.05 - 10.7;
    }
    return 0;
}

// The FI1216 module and a kernel type without FM each refuse OpenRadio with one line saying why,
// before anything is sent on the bus.
TEST(StationRadio, OnlyATunerWithFmHasRadio) {
    const struct {
        const char* type;  // nothing: the FI1216 module
        const char* said;
    } cases[] = {
        {nullptr, "the FI1216 module has no FM radio; set Type= in [Tuner] to the card's tuner if it has one "
                  "(rastelctl tuners lists the kernel's types with FM)"},
        {"FQ1216LME MK3", "the tuner, Philips FQ1216LME MK3 PAL/SECAM w/active loopthrough (kernel type 80), has no FM radio"},
    };
    for (const auto& c : cases) {
        testing::FakeBus bus;
        testing::RecordingDialogs dialogs;
        RecordingFace face;
        StationSettings settings;
        // FindTunerType resolves the model name to its kernel type.
        if (c.type) settings.tuner.type = FindTunerType(c.type).Type;
        Station station(bus, dialogs, settings);
        station.Attach(nullptr, &face);
        ASSERT_TRUE(station.FindTuner());
        // The probe's transfers and lines are dropped, so the checks see only what OpenRadio did.
        bus.Clear();
        face.said.clear();  // a TDA9887 that did not answer the probe
        EXPECT_FALSE(station.OpenRadio()) << c.said;
        EXPECT_FALSE(station.RadioOpen());
        EXPECT_EQ(face.said, std::vector<std::string>{c.said});
        EXPECT_TRUE(bus.transfers.empty());
    }
}

// The radio takes the tuner from television and hands it back: television's
// actions wait meanwhile, and afterwards its own bytes go out again.
TEST(StationRadio, TakesTheTunerFromTelevisionAndGivesItBack) {
    testing::FakeBus bus;
    bus.answering = {0xC0, 0x86};
    testing::RecordingDialogs dialogs;
    testing::RecordingView view;
    RecordingFace face;
    StationSettings settings;
    settings.tuner.type = TunerTypeNumbered(38);
    Station station(bus, dialogs, settings);
    station.Attach(&view, &face);
    ASSERT_TRUE(station.FindTuner());
    station.StartUp();
    ASSERT_EQ(station.TuneTo(175.25), Outcome::Done);
    ASSERT_TRUE(station.OpenRadio());
    EXPECT_FALSE(station.RdsAvailable()) << "no SAA6588 answered";
    // Stations at 90.0 and 100.5 MHz, their peaks 150 kHz either side, the
    // MK3's signal in the status byte's low bits (4 would read as stereo).
    bus.status = [&](double) {
        const double f = RadioTunedMHz(bus);
        int level = 0;
        // Level falls by 2 for each 50 kHz away from a station: 90.05 gives 5, 90.1 gives 3 and
        // 90.15 gives 1, while 90.2 would be -1 and is clamped to 0.
        for (double c : {90.0, 100.5}) level = std::max(level, 7 - 2 * static_cast<int>(std::lround(std::abs(f - c) / 0.05)));
        return static_cast<std::uint8_t>(std::max(level, 0));
    };
    // While the radio holds the tuner, television's tune and search are Rejected; 108.05 lies past
    // the band and is Invalid.
    EXPECT_EQ(station.TuneTo(175.25), Outcome::Rejected);
    EXPECT_EQ(station.Search(1), Outcome::Rejected);
    EXPECT_EQ(station.RadioTune(108.05), Outcome::Invalid);
    EXPECT_EQ(station.RadioTune(95.0), Outcome::Done);
    EXPECT_NEAR(RadioTunedMHz(bus), 95.0, 1e-9);
    std::optional<RadioStation> found;
    // Searching up from 95.0 stops at the 100.5 peak with full signal, and the station's radio
    // frequency follows.
    EXPECT_EQ(station.RadioSearch(true, found), Outcome::Done);
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->Mhz, 100.5, 1e-9);
    EXPECT_EQ(found->Signal.Percent, 100);
    EXPECT_NEAR(*station.RadioFrequency(), 100.5, 1e-9);
    // A second search finds nothing above 100.5 and returns the tuner to where it began.
    EXPECT_EQ(station.RadioSearch(true, found), Outcome::Done);
    EXPECT_FALSE(found) << "nothing above 100.5: the band's end";
    EXPECT_NEAR(RadioTunedMHz(bus), 100.5, 1e-9) << "back where it started";
    // Ten steps down from 100.5 land on 100.0, so one step is 50 kHz.
    EXPECT_EQ(station.RadioStep(-10), Outcome::Done);
    EXPECT_NEAR(*station.RadioFrequency(), 100.0, 1e-9);
    std::vector<Station::RadioFind> stations;
    // A survey with no wait finds both stations, in rising order, with no RDS.
    EXPECT_EQ(station.RadioSurvey(stations, std::chrono::milliseconds(0)), Outcome::Done);
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_NEAR(stations[0].Station.Mhz, 90.0, 1e-9);
    EXPECT_NEAR(stations[1].Station.Mhz, 100.5, 1e-9);
    EXPECT_FALSE(stations[0].Rds);

    // Cleared so that writes holds only what closing the radio sent.
    bus.Clear();
    station.CloseRadio();
    EXPECT_FALSE(station.RadioOpen());
    const auto writes = bus.Writes();
    ASSERT_GE(writes.size(), 2u);
    // Closing writes first to 0x86 and last to 0xC0, with these exact bytes; the last write after
    // M AM in the next test is the same.
    EXPECT_EQ(writes.front(), (std::pair<std::uint8_t, std::vector<std::uint8_t>>{0x86, {0x00, 0x14, 0x6E, 0x49}}));
    EXPECT_EQ(writes.back(), (std::pair<std::uint8_t, std::vector<std::uint8_t>>{0xC0, {0x0D, 0x63, 0x8E, 0x02}}));
    // Afterwards television tunes normally, with no box and no line said.
    EXPECT_EQ(station.TuneTo(189.25), Outcome::Done);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(face.said.empty()) << face.said.front();
}

// The remote control's WFM is the station's radio: M opens it (tuned to the
// band's bottom) and closes it, F and l reach its tuner; without FM there
// is no WFM, and nothing is sent for it.
TEST(StationRadio, TheRemoteControlsWfmIsTheRadio) {
    testing::FakeBus bus;
    bus.answering = {0xC0, 0x86};
    testing::RecordingDialogs dialogs;
    RecordingFace face;
    StationSettings settings;
    settings.tuner.type = TunerTypeNumbered(38);
    Station station(bus, dialogs, settings);
    station.Attach(nullptr, &face);
    ASSERT_TRUE(station.FindTuner());
    ASSERT_EQ(station.TuneTo(175.25), Outcome::Done);
    // Status reads 7 only when the radio is tuned to 90.0 MHz, and 1 elsewhere.
    bus.status = [&](double) { return static_cast<std::uint8_t>(std::abs(RadioTunedMHz(bus) - 90.0) < 1e-6 ? 7 : 1); };
    RigctlSession session(station.RemoteControl(), "9.99");
    // M WFM opens the radio; m answers the mode and its passband, and f answers the band's bottom,
    // 87.5 MHz in Hz.
    session.Receive("M WFM 0\nm\nf\n");
    EXPECT_EQ(session.TakeOutput(), "RPRT 0\nWFM\n230000\n87500000\n");
    EXPECT_TRUE(station.RadioOpen());
    EXPECT_NEAR(RadioTunedMHz(bus), 87.5, 1e-9);
    // While WFM is open, F reaches the radio tuner, a television frequency is refused with RPRT
    // -1, and rastel_band is refused with RPRT -9.
    session.Receive("F 90000000\nf\nl STRENGTH\nF 175250000\nrastel_band 1\n");
    EXPECT_EQ(session.TakeOutput(), "RPRT 0\n90000000\n0\nRPRT -1\nRPRT -9\n");
    EXPECT_NEAR(RadioTunedMHz(bus), 90.0, 1e-9);
    EXPECT_FALSE(station.RadioRds(std::chrono::milliseconds(0))) << "no SAA6588 answered";
    bus.Clear();
    // M AM closes the radio and hands the tuner back: f reads the television frequency tuned
    // before, 175.25 MHz.
    session.Receive("M AM 0\nm\nf\n");
    EXPECT_EQ(session.TakeOutput(), "RPRT 0\nAM\n7000000\n175250000\n");
    EXPECT_FALSE(station.RadioOpen());
    const auto writes = bus.Writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), (std::pair<std::uint8_t, std::vector<std::uint8_t>>{0xC0, {0x0D, 0x63, 0x8E, 0x02}}));
    session.Receive("\\dump_state\n");
    // dump_state lists the FM range 87.5 to 108 MHz, with 0x40 among its fields, only while the
    // tuner has FM.
    EXPECT_NE(session.TakeOutput().find("\n87500000.000000 108000000.000000 0x40 "), std::string::npos);
    EXPECT_TRUE(face.said.empty()) << face.said.front();

    testing::FakeBus plain;
    Station fi1216(plain, dialogs, StationSettings{});
    fi1216.Attach(nullptr, &face);
    ASSERT_TRUE(fi1216.FindTuner());
    plain.Clear();
    RigctlSession without(fi1216.RemoteControl(), "9.99");
    // Without FM, M WFM answers RPRT -11 and M ? offers AM alone, with nothing sent to the bus.
    without.Receive("M WFM 0\nM ?\n");
    EXPECT_EQ(without.TakeOutput(), "RPRT -11\nAM \nRPRT 0\n");
    EXPECT_TRUE(plain.transfers.empty());
    without.Receive("\\dump_state\n");
    EXPECT_EQ(without.TakeOutput().find("0x40"), std::string::npos);
}

}  // namespace
}  // namespace rastel

namespace rastel {
namespace {

// Frames whose signalling a label is believed of from a frame on (0: never
// one, though the card's node is read).
class LabelledSource final : public FrameSource {
public:
    // from is the frame count at which the 16:9 label starts being reported; 0 never reports one,
    // though ReadsSignalling still says the node is read.
    explicit LabelledSource(int from) : from_(from) {}
    bool Start(std::string&) override { return true; }
    void Stop() override {}
    // Each wait yields a frame after 3 ms and counts it, which moves Signalled along.
    Next Wait(RgbFrame& frame, DecoderStatus&, Time& captured, std::string&, std::chrono::milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        captured = std::chrono::steady_clock::now();
        frame = SimulatedPicture({175.25}, 175.25, 160, 120, 0);
        ++frames_;
        return Next::Frame;
    }
    std::optional<WssFormat> Signalled() const override {
        return from_ > 0 && frames_ >= from_ ? std::optional(WssFormat::Anamorphic16x9) : std::nullopt;
    }
    bool ReadsSignalling() const override { return true; }

private:
    int from_;
    // Atomic, so the count Wait writes can be read by Signalled without a data race if they run on
    // different threads.
    std::atomic<int> frames_{0};
};

// A command's one frame waits for the label the broadcast signals, a few
// frames at most, and takes the shape of the mode in force.
TEST(StationPicture, ACommandsFrameWaitsTheFramesALabelNeedsAndTakesTheModesShape) {
    // With Automatic, the shape follows the label once it comes and is unknown without one; a 4:3
    // setting wins even over a signalled 16:9.
    const struct {
        const char* name;
        int from;
        AspectMode mode;
        const char* shape;  // nullptr: none known
    } cases[] = {
        {"believed at the sixth frame", 6, AspectMode::Automatic, "16:9"},
        {"never a label", 0, AspectMode::Automatic, nullptr},
        {"never a label, 4:3 set", 0, AspectMode::Standard4x3, "4:3"},
        {"16:9 signalled, 4:3 set", 6, AspectMode::Standard4x3, "4:3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StationRig rig{{175.25}};
        Station& station = rig.station;
        station.SetPictureSource([&] { return std::make_unique<LabelledSource>(c.from); });
        station.SetPictureAspectMode(c.mode);
        ASSERT_TRUE(rig.Start());
        std::string why;
        std::unique_ptr<PictureLease> lease = station.LeasePicture(nullptr, why);
        ASSERT_TRUE(lease) << why;
        SharedShot shot;
        // The first frame fixes the starting number, so the wait that follows can be measured in
        // frames.
        ASSERT_TRUE(lease->WaitFor(1, std::chrono::seconds(5), shot));
        const std::uint64_t first = shot->number;
        EXPECT_TRUE(shot->signalling);
        // AwaitSignalling replaces shot with a later frame, waiting at most kSignallingFrames past
        // the first for a label.
        Station::AwaitSignalling(*lease, shot);
        const PictureAspect aspect = station.AspectOf(*shot);
        EXPECT_EQ(aspect.known, c.shape != nullptr);
        if (c.shape) {
            EXPECT_EQ(aspect.Name(), c.shape);
        }
        if (c.from == 0) {
            EXPECT_EQ(shot->number, first + Station::kSignallingFrames) << "waited its few frames, then gave up";
        } else {
            // With the label from the sixth frame, the wait ends when wss appears, within the same
            // bound.
            EXPECT_TRUE(shot->wss) << "waited until the label came";
            EXPECT_LE(shot->number, first + Station::kSignallingFrames);
        }
    }
}

}  // namespace
}  // namespace rastel
