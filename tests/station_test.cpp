// The station: the settings read once into types, and one set of rules for
// both faces, through the remote control's own protocol.
#include "station/station.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <fstream>

#include "config/config_file.h"
#include "fakes.h"
#include "remote/rigctl_session.h"
#include "scoped_env.h"
#include "sim/station_model.h"
#include "tuning/channel_table.h"

namespace rastel {
namespace {

namespace fs = std::filesystem;

StationSettings FromText(const std::string& text, const SettingsRequest& request = {}) {
    const std::optional<IniFile> ini = IniFile::Parse(text);
    EXPECT_TRUE(ini) << text;
    return TypeSettings(ini ? &*ini : nullptr, request);
}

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
        EXPECT_EQ(s.remote ? s.remote->host + ":" + std::to_string(s.remote->tcpPort) : "", c.listen) << c.name;
        EXPECT_EQ(!s.remoteError.empty(), c.remoteError) << c.name;
        EXPECT_EQ(s.warnings.size(), c.warnings) << c.name;
    }
}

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
        EXPECT_NE(s.picture.standard, 0u) << c.name;
        EXPECT_EQ(s.warnings.size(), c.warnings) << c.name;
    }
    EXPECT_FALSE(FromText("").needPicture) << "every carrier is a station unless asked";
    EXPECT_TRUE(FromText("[Survey]\nNeedPicture=yes\n").needPicture);
    const StationSettings maybe = FromText("[Survey]\nNeedPicture=maybe\n");
    EXPECT_FALSE(maybe.needPicture);
    ASSERT_EQ(maybe.warnings.size(), 1u);
    EXPECT_EQ(maybe.warnings[0], "NeedPicture=maybe is neither yes nor no; keeping every carrier");
}

// A file the user names, or the search finds, that cannot be ativideo.ini:
// refused with its name, never read without bound or waited on.
TEST(StationSettings, AFileThatIsNoIniFileIsRefusedByName) {
    const fs::path dir = fs::temp_directory_path() / ("rastel-station-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder.ini");
    std::ofstream(dir / "nul.ini") << std::string("[I2CBusDriver]\nI2C=librastel-sim.so\0/tmp/evil.so\n", 47);
    std::ofstream(dir / "big.ini") << "[I2CBusDriver]\n" << std::string(kMaxIniBytes, ';') << "\n";
    std::ofstream(dir / "good.ini") << "[I2CBusDriver]\nI2C=librastel-sim.so\n";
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
        if (!*c.said) {
            ASSERT_TRUE(load.settings) << c.file << ": " << load.error;
            EXPECT_EQ(load.settings->driver, "librastel-sim.so");
            EXPECT_EQ(load.settings->configPath, request.configPath);
            continue;
        }
        EXPECT_FALSE(load.settings) << c.file;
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
    bool held = false;
    void Say(Severity, const std::string& text) override { said.push_back(text); }
    bool InputHeld() const override { return held; }
    void WorkBegins(Work w) override { work.push_back("begin " + Name(w)); }
    void WorkEnds(Work w) override { work.push_back("end " + Name(w)); }
    static std::string Name(Work w) {
        return w == Work::Search ? "search" : w == Work::Survey ? "survey" : "command";
    }
};

using Outcome = RemoteTarget::Outcome;

class StationTest : public ::testing::Test {
public:
    void SetUp() override {
        bus.status = [this](double mhz) { return model.StatusByte(mhz, true, false); };
        station.Attach(&view, &face);
        ASSERT_TRUE(station.FindTuner());
        station.Core().StartUp();
        bus.Clear();
    }
    std::string Send(const std::string& lines) {
        session.Receive(lines);
        return session.TakeOutput();
    }

    sim::StationModel model{{175.25, 182.25}};
    testing::FakeBus bus;
    testing::RecordingView view;
    testing::RecordingDialogs dialogs;
    RecordingFace face;
    Station station{bus, dialogs};
    RigctlSession session{station.RemoteControl(), "9.99"};
};

// What each face would do through its controls or a client, by one rule set.
TEST_F(StationTest, OneSetOfRules) {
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
        station.Core().TuneAcrossBands(170);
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

TEST_F(StationTest, DuringASearchOnlyWhatActsBetweenStepsIsTaken) {
    std::string answers;
    view.onProcessEvents = [&] {
        if (!answers.empty() || !station.Core().Scanning()) return;
        answers = Send("rastel_step up\nrastel_scan down\nrastel_survey\nrastel_band 2\nrastel_stop\n");
    };
    EXPECT_EQ(station.Search(+1), Outcome::Stopped) << "rastel_stop ended it";
    EXPECT_EQ(answers, "RPRT -9\nRPRT -9\nRPRT -9\nRPRT 0\nRPRT 0\n");
    EXPECT_FALSE(station.Core().Scanning());
}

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
            sim::StationModel model{set.carriers};
            testing::FakeBus bus;
            bus.status = [&](double mhz) { return model.StatusByte(mhz, true, false); };
            testing::RecordingDialogs dialogs;
            testing::RecordingView view;
            Station station{bus, dialogs};
            station.Attach(&view, nullptr);
            station.SetPictureSource([&] {
                return std::make_unique<SimulatedSource>(set.pictured, station.TuningForPicture(), 160, 120);
            });
            ASSERT_TRUE(station.FindTuner());
            station.Core().StartUp();
            const std::optional<SurveyResult> result = station.RunSurvey(0, need);
            ASSERT_TRUE(result);
            EXPECT_FALSE(station.Picture()) << "opened for the survey, closed after it";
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
    EXPECT_EQ(Station::ProbeAddresses(), "0xC0, 0xC6, 0xC4 or 0xC2");
}

}  // namespace
}  // namespace rastel
