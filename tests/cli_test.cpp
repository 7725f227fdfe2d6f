// rastelctl's command line, without a process: what each argument vector
// makes the program do, before anything reaches the tuner.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli/cli.h"
#include "cli/search.h"
#include "cli/serve.h"
#include "cli/snapshot.h"
#include "cli/status.h"
#include "cli/step.h"
#include "cli/survey.h"
#include "cli/tune.h"
#include "scoped_env.h"

namespace rastel::cli {
namespace {

using Action = Parsed::Action;
using Check = std::function<void(const Parsed&)>;

// A check of the global options.
Check Globals(std::function<void(const Invocation&)> check) {
    // Globals adapts a check of the Invocation, the global options such as --config, --tuner and
    // -q, to the Check type that every case holds.
    return [check](const Parsed& p) { check(p.invocation); };
}

// A check of what the command's own check made: its task, of its own type.
template <class T>
Check Made(std::function<void(const T&)> check) {
    return [check](const Parsed& p) {
        // dynamic_cast yields null when the parser built a different kind of task, such as a
        // StepTask where a RadioStepTask was expected. ASSERT_NE then ends the lambda before the
        // dereference.
        const T* task = dynamic_cast<const T*>(p.task.get());
        ASSERT_NE(task, nullptr) << "not the command's own task";
        check(*task);
    };
}

// An ativideo.ini of the test's own, empty unless a case asks for more, is
// found first: the tuner a check reads ranges and channels by is the file's,
// and no file of the machine's may change the cases.
class OwnSettings {
public:
    OwnSettings() {
        // mkdtemp replaces the XXXXXX in place in the string's own buffer, hence pattern.data().
        // If it fails, folder_ is left empty.
        std::string pattern = (std::filesystem::temp_directory_path() / "rastel-cli-test-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
        // An empty ativideo.ini is written at once. Pointing XDG_CONFIG_HOME at the folder and
        // unsetting RASTEL_CONFIG is how the constructor makes this file the one that is found.
        Write("");
        env_.Set("XDG_CONFIG_HOME", folder_.string());
        env_.Unset("RASTEL_CONFIG");
    }
    // The destructor deletes the folder and the settings file in it.
    ~OwnSettings() { std::filesystem::remove_all(folder_); }
    // std::ofstream truncates by default, so each Write replaces the whole file, and every
    // ParseCommandLine call after it reads the new text.
    void Write(const std::string& text) { std::ofstream(folder_ / "ativideo.ini") << text; }

private:
    testing::ScopedEnv env_;
    std::filesystem::path folder_;
};

TEST(CommandLine, EachArgumentVectorDoesWhatTheManualSays) {
    OwnSettings settings;
    // Each case gives the arguments, the expected action, a piece of text that p.text must
    // contain, and an optional check that runs only for Run. A said of "" is always found, so Run
    // cases rely on the action and the check.
    const struct {
        std::vector<std::string> args;
        Action action;
        const char* said;  // in the help, the version or the reason for the usage line
        Check check;
    } cases[] = {
        {{}, Action::Usage, "no command", nullptr},
        {{"bogus"}, Action::Usage, "unknown command bogus", nullptr},
        {{"--frobnicate", "probe"}, Action::Usage, "frobnicate", nullptr},
        {{"--help"}, Action::Help, "Commands:", nullptr},
        {{"-h"}, Action::Help, "Commands:", nullptr},
        {{"tune", "--help"}, Action::Help, "Options of tune:", nullptr},
        {{"-h", "survey", "4"}, Action::Help, "Usage: rastelctl [OPTIONS] survey", nullptr},
        {{"probe", "--version"}, Action::Version, "rastelctl ", nullptr},
        {{"--config=/a b.ini", "probe"}, Action::Run, "", Globals([](auto& in) { EXPECT_EQ(in.config, "/a b.ini"); })},
        {{"probe", "--config", "/x.ini"}, Action::Run, "", Globals([](auto& in) { EXPECT_EQ(in.config, "/x.ini"); })},
        {{"--config"}, Action::Usage, "--config", nullptr},
        {{"--config=", "probe"}, Action::Usage, "--config needs a file name", nullptr},
        {{"--driver", "", "probe"}, Action::Usage, "--driver needs a driver name", nullptr},
        {{"--tuner", "", "probe"}, Action::Usage, "--tuner needs a tuner type", nullptr},
        {{"--tuner", "FM1216ME MK3", "probe"}, Action::Run, "", Globals([](auto& in) { EXPECT_EQ(in.tuner, "FM1216ME MK3"); })},
        {{"--tuner", "54", "probe"}, Action::Usage,
         "--tuner 54: tuner type \"54\" (the kernel's 54, Philips/NXP TDA 8290/8295 + 8275/8275A/18271) is not one Rastel "
         "can tune",
         nullptr},
        {{"--tuner", "FM9999", "probe"}, Action::Usage, "--tuner FM9999: unknown tuner type \"FM9999\"", nullptr},
        // A kernel type's range and channels, as the check reads them.
        {{"--tuner", "38", "tune", "44"}, Action::Run, "", Made<TuneTask>([](auto& t) { EXPECT_EQ(t.word.mhz, 44); })},
        {{"--tuner", "38", "tune", "900", "--from", "958"}, Action::Run, "", Made<TuneTask>([](auto& t) {
             // With --tuner 38 the range is 44 to 958 MHz, so 900 passes and --from 958, the upper
             // end, is accepted. Under the default range of 48.25 to 855.25 MHz, "tune 900" is
             // refused further down.
             EXPECT_EQ(t.word.mhz, 900);
             EXPECT_EQ(t.fromMHz, 958);
         })},
        {{"--tuner", "38", "tune", "40"}, Action::Usage, "40 MHz is outside the tuner's range, 44 to 958 MHz", nullptr},
        {{"--tuner", "38", "tune", "E5", "--from", "960"}, Action::Usage, "--from takes a frequency of 44 to 958 MHz, not 960",
         nullptr},
        {{"--tuner", "43", "tune", "C14"}, Action::Run, "", Made<TuneTask>([](auto& t) { EXPECT_GT(t.word.line, 0); })},
        {{"--tuner", "43", "tune", "E5"}, Action::Usage, "no such channel: E5", nullptr},
        {{"tuners"}, Action::Run, "", nullptr},
        {{"tuners", "all"}, Action::Usage, "tuners takes no arguments", nullptr},
        {{"probe", "extra"}, Action::Usage, "probe takes no arguments", nullptr},
        {{"tune", "E5"}, Action::Run, "", Made<TuneTask>([](auto& t) {
             // E5 resolves to a table line and mhz is left empty, because a word is read either as
             // a channel or as a frequency.
             EXPECT_GT(t.word.line, 0);
             EXPECT_FALSE(t.word.mhz);
         })},
        {{"tune", "175.25", "--from=170"}, Action::Run, "", Made<TuneTask>([](auto& t) {
             // --from=170 is read the same way as --from 170.
             EXPECT_EQ(t.word.mhz, 175.25);
             EXPECT_EQ(t.fromMHz, 170);
         })},
        {{"tune"}, Action::Usage, "tune takes one frequency or channel", nullptr},
        {{"tune", "E99"}, Action::Usage, "no such channel: E99", nullptr},
        {{"tune", "900"}, Action::Usage, "outside the tuner's range", nullptr},
        {{"tune", "nan"}, Action::Usage, "no such channel: nan", nullptr},
        // A number is MHz; a channel that is only a number is --channel's.
        {{"tune", "50"}, Action::Run, "", Made<TuneTask>([](auto& t) {
             // 50 is a valid frequency and also a channel number. The note names the channel's
             // carrier, 471.25 + (50 − 21) × 8 = 703.25, taken from the channel-21 carrier and the
             // 8 MHz spacing in the Europe table.
             EXPECT_EQ(t.word.mhz, 50);
             EXPECT_EQ(t.word.note, "50 taken as 50 MHz; --channel 50 tunes channel 50 (703.25 MHz)");
         })},
        {{"tune", "70"}, Action::Run, "", Made<TuneTask>([](auto& t) {
             // The Europe table ends at channel 69, so no channel 70 exists and the note stays
             // empty.
             EXPECT_EQ(t.word.mhz, 70);
             EXPECT_EQ(t.word.note, "");
         })},
        {{"tune", "40"}, Action::Usage, "40 MHz is outside the tuner's range, 48.25 to 855.25 MHz; --channel 40 tunes channel 40", nullptr},
        {{"tune", "--channel", "40"}, Action::Run, "", Made<TuneTask>([](auto& t) {
             // --channel forces the channel reading. Without it, 40 fails as a frequency below
             // 48.25.
             EXPECT_GT(t.word.line, 0);
             EXPECT_FALSE(t.word.mhz);
         })},
        {{"tune", "--channel", "175.25"}, Action::Usage, "no such channel: 175.25", nullptr},
        {{"tune", "175250000"}, Action::Usage, "175250000 looks like Hz: tune takes MHz (175.25)", nullptr},
        {{"tune", "175,25"}, Action::Usage, "175,25: write the decimal point as a point (175.25)", nullptr},
        {{"tune", "175.25MHz"}, Action::Run, "", Made<TuneTask>([](auto& t) { EXPECT_EQ(t.word.mhz, 175.25); })},
        {{"tune", "e5"}, Action::Run, "", Made<TuneTask>([](auto& t) { EXPECT_GT(t.word.line, 0); })},
        {{"status", "--interval", "50"}, Action::Usage, "--interval goes with --watch", nullptr},
        {{"tune", "E5", "--from", "900"}, Action::Usage, "--from takes a frequency of 48.25 to 855.25 MHz, not 900", nullptr},
        {{"--watch", "tune", "E5"}, Action::Usage, "--watch goes with status", nullptr},
        {{"--from", "170", "probe"}, Action::Usage, "--from goes with tune, status, step, search, survey, snapshot and listen", nullptr},
        {{"-o", "x", "tune", "E5"}, Action::Usage, "-o goes with survey and snapshot", nullptr},
        {{"--listen", "127.0.0.1:1", "tune", "E5"}, Action::Usage, "--listen goes with serve", nullptr},
        {{"step", "down2", "--from", "175.25"}, Action::Run, "", Made<StepTask>([](auto& t) { EXPECT_EQ(t.button, StepButton::Down2); })},
        {{"step", "up"}, Action::Usage, "step needs --from FREQ", nullptr},
        {{"step", "sideways", "--from", "170"}, Action::Usage, "step takes up, down, up2 or down2", nullptr},
        {{"search", "down", "--from", "500"}, Action::Run, "", Made<SearchTask>([](auto& t) { EXPECT_EQ(t.direction, -1); })},
        {{"search", "left", "--from", "170"}, Action::Usage, "search takes up or down", nullptr},
        {{"status", "--watch", "--interval=50"}, Action::Run, "", Made<StatusTask>([](auto& t) {
             // --interval=50 is accepted here because --watch is present; without --watch the same
             // option is refused.
             EXPECT_TRUE(t.watch);
             EXPECT_EQ(t.intervalMs, 50);
         })},
        {{"status", "--interval", "0"}, Action::Usage, "--interval takes 1 to 60000 ms", nullptr},
        {{"--precision", "31.25", "-q", "--fast", "tune", "E5"}, Action::Run, "", Globals([](auto& in) {
             // --precision 31.25 is stored as 1, not as the number of kHz. -q and --fast set their
             // flags, and pllOff stays off.
             EXPECT_EQ(in.precision, 1);
             EXPECT_TRUE(in.quiet);
             EXPECT_TRUE(in.fast);
             EXPECT_FALSE(in.pllOff);
         })},
        {{"--precision", "40", "tune", "E5"}, Action::Usage, "--precision takes 50, 31.25 or 62.5", nullptr},
        {{"survey", "3", "-o", "x.csv"}, Action::Run, "", Made<SurveyTask>([](auto& t) {
             // The band comes from the bare number 3. The format follows the .csv ending of the -o
             // name, since no --format is given.
             EXPECT_EQ(t.band, 3);
             EXPECT_EQ(t.format, SurveyFormat::Csv);
         })},
        {{"--json", "survey"}, Action::Run, "", Made<SurveyTask>([](auto& t) { EXPECT_EQ(t.format, SurveyFormat::Json); })},
        {{"survey", "--format=xawtv", "--json"}, Action::Run, "", Made<SurveyTask>([](auto& t) { EXPECT_EQ(t.format, SurveyFormat::Xawtv); })},
        {{"survey", "1", "2"}, Action::Usage, "survey takes a band", nullptr},
        {{"survey", "--format", "png"}, Action::Usage, "--format takes tvtime, xawtv, csv, json or html", nullptr},
        {{"survey", "--thumbnails", "t", "--need-picture"}, Action::Run, "", Made<SurveyTask>([](auto& t) {
             // --thumbnails keeps its value as given, and --need-picture is a plain flag.
             EXPECT_TRUE(t.needPicture);
             EXPECT_EQ(t.thumbnails, "t");
         })},
        {{"survey", "-o", "sheet.html"}, Action::Run, "", Made<SurveyTask>([](auto& t) {
             // An .html name alone selects HTML, and english is true when no --lang is given.
             EXPECT_EQ(t.format, SurveyFormat::Html);
             EXPECT_TRUE(t.english) << "English unless asked";
         })},
        // The contact sheet's language; the lists are for programs and have none.
        {{"survey", "--lang", "cs", "-o", "sheet.html"}, Action::Run, "", Made<SurveyTask>([](auto& t) { EXPECT_FALSE(t.english); })},
        {{"survey", "--format", "html", "--lang=en"}, Action::Run, "", Made<SurveyTask>([](auto& t) { EXPECT_TRUE(t.english); })},
        {{"survey", "--lang", "de", "-o", "sheet.html"}, Action::Usage, "--lang takes en or cs, not de", nullptr},
        {{"survey", "--lang", "cs", "-o", "list.csv"}, Action::Usage, "--lang is the contact sheet's language", nullptr},
        {{"survey", "--lang", "cs"}, Action::Usage, "--lang is the contact sheet's language", nullptr},
        // A format against the file's name would feed tvtime JSON: refused, both named.
        {{"--json", "survey", "-o", "stationlist.xml"}, Action::Usage,
         "--json asks for json, but stationlist.xml is a tvtime file by its name", nullptr},
        {{"survey", "--format", "csv", "-o", "/home/u/.xawtv"}, Action::Usage,
         "--format csv asks for csv, but /home/u/.xawtv is a xawtv file by its name", nullptr},
        {{"survey", "--format", "tvtime", "-o", "stationlist.xml"}, Action::Run, "",
         Made<SurveyTask>([](auto& t) { EXPECT_EQ(t.format, SurveyFormat::Tvtime); })},
        {{"--json", "survey", "-o", "s.json"}, Action::Run, "", Made<SurveyTask>([](auto& t) { EXPECT_EQ(t.format, SurveyFormat::Json); })},
        {{"--json", "survey", "-o", "stations"}, Action::Run, "", Made<SurveyTask>([](auto& t) { EXPECT_EQ(t.format, SurveyFormat::Json); })},
        {{"survey", "--format", "xawtv", "-o", "stations.txt"}, Action::Run, "",
         Made<SurveyTask>([](auto& t) { EXPECT_EQ(t.format, SurveyFormat::Xawtv); })},
        {{"serve", "--listen=127.0.0.1:1"}, Action::Run, "", Made<ServeTask>([](auto& t) { EXPECT_EQ(t.listen, "127.0.0.1:1"); })},
        {{"channels", "--json"}, Action::Run, "", Globals([](auto& in) { EXPECT_TRUE(in.json); })},
        {{"snapshot", "E5", "-o", "e5.png"}, Action::Run, "", Made<SnapshotTask>([](auto& t) {
             // word is optional for snapshot. A channel word fills it with a table line, and
             // settleFrames defaults to 5.
             ASSERT_TRUE(t.word);
             EXPECT_GT(t.word->line, 0);
             EXPECT_EQ(t.settleFrames, 5);
         })},
        {{"snapshot", "-o", "now.png", "--frames", "1"}, Action::Run, "", Made<SnapshotTask>([](auto& t) {
             // With no word, snapshot tunes nothing and word stays empty, while --frames 1 sets
             // settleFrames.
             EXPECT_FALSE(t.word);
             EXPECT_EQ(t.settleFrames, 1);
         })},
        {{"snapshot", "E5"}, Action::Usage, "snapshot needs -o FILE.png", nullptr},
        {{"snapshot", "-o", "x.png", "--frames", "0"}, Action::Usage, "--frames takes 1 to 1000", nullptr},
        {{"snapshot", "-o", "x.png", "--frames", "2.5"}, Action::Usage, "--frames takes 1 to 1000", nullptr},
        {{"snapshot", "E5", "E6", "-o", "x.png"}, Action::Usage, "snapshot takes at most one frequency or channel", nullptr},
        {{"snapshot", "-o", "x.png", "--from", "170"}, Action::Usage, "--from needs a frequency or channel to tune to", nullptr},
        {{"snapshot", "-o", "x.png", "--channel"}, Action::Usage, "--channel needs a frequency or channel to tune to", nullptr},
        {{"snapshot", "900", "-o", "x.png"}, Action::Usage, "900 MHz is outside the tuner's range", nullptr},
        {{"--frames", "3", "status"}, Action::Usage, "--frames goes with snapshot", nullptr},
        // listen: until Ctrl-C or for --seconds, tuned first where a word says.
        {{"listen"}, Action::Run, "", nullptr},
        {{"listen", "E5", "--seconds", "2.5"}, Action::Run, "", nullptr},
        {{"listen", "--radio", "95.8"}, Action::Run, "", nullptr},
        {{"listen", "--seconds", "0"}, Action::Usage, "--seconds takes a number of seconds from above 0 to 86400, not 0", nullptr},
        {{"listen", "--seconds", "soon"}, Action::Usage, "--seconds takes a number of seconds", nullptr},
        {{"listen", "--seconds", "1e9"}, Action::Usage, "--seconds takes a number of seconds", nullptr},
        {{"listen", "E5", "E6"}, Action::Usage, "listen takes at most one frequency or channel", nullptr},
        {{"listen", "900"}, Action::Usage, "900 MHz is outside the tuner's range", nullptr},
        {{"listen", "--channel"}, Action::Usage, "--channel needs a channel to tune", nullptr},
        {{"listen", "--radio", "--channel", "95.8"}, Action::Usage, "--channel", nullptr},
        {{"listen", "--radio", "120"}, Action::Usage, "120", nullptr},
        {{"--seconds", "3", "tune", "E5"}, Action::Usage, "--seconds goes with listen", nullptr},
        // snapshot writes PNG and nothing else: a name of another kind is refused.
        {{"snapshot", "-o", "x.jpg"}, Action::Usage, "snapshot writes PNG, but x.jpg does not end in .png", nullptr},
        {{"snapshot", "-o", "picture"}, Action::Usage, "snapshot writes PNG, but picture does not end in .png", nullptr},
        {{"snapshot", "-o", "shots/E5.PNG"}, Action::Run, "", nullptr},
        {{"snapshot", "-o", "/dev/null"}, Action::Run, "", nullptr},  // a device or a stream: no name to contradict
    };
    // shown joins the arguments with leading spaces so that a failure message names the case.
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += " " + a;
        const Parsed p = ParseCommandLine(c.args);
        EXPECT_EQ(p.action, c.action) << shown << ": " << p.text;
        EXPECT_NE(p.text.find(c.said), std::string::npos) << shown << ": " << p.text;
        // A task is built exactly when the action is Run. Usage, Help and Version leave p.task
        // null.
        EXPECT_EQ(p.task != nullptr, p.action == Action::Run) << shown << ": a task to run, and only then";
        // Checks run only for Run, so a case that is wrongly refused fails on the action without
        // calling a check on a task that does not exist.
        if (c.check && p.action == Action::Run) {
            SCOPED_TRACE(shown);
            c.check(p);
        }
    }
}

// --radio, before the command's name or after it: the radio's band for the
// frequencies, its own steps and formats, and television's own options
// refused with it.
TEST(CommandLine, TheRadioOfEachCommand) {
    OwnSettings settings;
    using std::chrono::milliseconds;
    const struct {
        std::vector<std::string> args;
        Action action;
        const char* said;
        Check check;
    } cases[] = {
        {{"--radio", "tune", "95.0"}, Action::Run, "", Made<RadioTuneTask>([](auto& t) { EXPECT_EQ(t.mhz, 95.0); })},
        {{"tune", "95.8MHz", "--radio"}, Action::Run, "", Made<RadioTuneTask>([](auto& t) { EXPECT_EQ(t.mhz, 95.8); })},
        {{"tune", "--radio", "87.5"}, Action::Run, "", Made<RadioTuneTask>([](auto& t) { EXPECT_EQ(t.mhz, 87.5); })},
        {{"tune", "--radio", "108"}, Action::Run, "", Made<RadioTuneTask>([](auto& t) { EXPECT_EQ(t.mhz, 108); })},
        {{"tune", "--radio", "108.05"}, Action::Usage,
         "108.05 MHz is outside the radio's band, CCIR, 87.5 to 108 MHz ([Radio] Band= chooses it)", nullptr},
        {{"tune", "--radio", "95000000"}, Action::Usage, "95000000 looks like Hz: tune --radio takes MHz (95)", nullptr},
        {{"tune", "--radio", "95,8"}, Action::Usage, "95,8: write the decimal point as a point (95.8)", nullptr},
        {{"tune", "--radio", "E5"}, Action::Usage, "tune --radio takes a frequency in MHz on the radio's band", nullptr},
        {{"tune", "--radio"}, Action::Usage, "tune --radio takes one frequency in MHz", nullptr},
        {{"tune", "--radio", "--channel", "95"}, Action::Usage, "--channel is television's: tune --radio does without it", nullptr},
        {{"--radio", "probe"}, Action::Usage, "--radio goes with tune, status, step, search, survey and listen", nullptr},
        {{"step", "up", "--radio", "--from", "95"}, Action::Run, "", Made<RadioStepTask>([](auto& t) {
             // With --radio, up is a single step, and the cases below show up2 and down2 as 20
             // steps in either direction.
             EXPECT_EQ(t.steps, 1);
             EXPECT_EQ(t.fromMHz, 95);
         })},
        {{"--radio", "step", "down2", "--from", "95"}, Action::Run, "", Made<RadioStepTask>([](auto& t) { EXPECT_EQ(t.steps, -20); })},
        {{"--radio", "step", "up2", "--from", "95"}, Action::Run, "", Made<RadioStepTask>([](auto& t) { EXPECT_EQ(t.steps, 20); })},
        {{"--radio", "step", "down", "--from", "95"}, Action::Run, "", Made<RadioStepTask>([](auto& t) { EXPECT_EQ(t.steps, -1); })},
        {{"--radio", "step", "up"}, Action::Usage, "step --radio needs --from MHZ", nullptr},
        {{"--radio", "step", "up", "--from", "175.25"}, Action::Usage, "175.25 MHz is outside the radio's band", nullptr},
        {{"step", "up", "--from", "95"}, Action::Run, "", Made<StepTask>([](auto& t) { EXPECT_EQ(t.fromMHz, 95); })},
        {{"search", "down", "--from", "100", "--radio"}, Action::Run, "", Made<RadioSearchTask>([](auto& t) {
             // search down becomes up = false, and --radio given after the other options still
             // selects the radio task.
             EXPECT_FALSE(t.up);
             EXPECT_EQ(t.fromMHz, 100);
         })},
        {{"--radio", "search", "up"}, Action::Usage, "search --radio needs --from MHZ", nullptr},
        {{"--radio", "search", "left", "--from", "95"}, Action::Usage, "search --radio takes up or down", nullptr},
        {{"status", "--radio"}, Action::Run, "", Made<RadioStatusTask>([](auto& t) {
             // Without --rds-wait the wait defaults to 3000 ms, fromMHz stays empty and watch is
             // off.
             EXPECT_EQ(t.rdsWait, milliseconds(3000));
             EXPECT_FALSE(t.fromMHz);
             EXPECT_FALSE(t.watch);
         })},
        {{"--radio", "status", "--rds-wait", "0", "--from", "95.8"}, Action::Run, "", Made<RadioStatusTask>([](auto& t) {
             // --rds-wait is in seconds and 0 is accepted. In the next case, 1.5 becomes 1500 ms.
             EXPECT_EQ(t.rdsWait, milliseconds(0));
             EXPECT_EQ(t.fromMHz, 95.8);
         })},
        {{"--radio", "status", "--rds-wait", "1.5", "--watch", "--interval", "200"}, Action::Run, "",
         Made<RadioStatusTask>([](auto& t) {
             EXPECT_EQ(t.rdsWait, milliseconds(1500));
             EXPECT_TRUE(t.watch);
             EXPECT_EQ(t.intervalMs, 200);
         })},
        {{"--radio", "status", "--rds-wait", "-1"}, Action::Usage, "--rds-wait takes 0 to 600 seconds, not -1", nullptr},
        {{"--radio", "status", "--rds-wait", "soon"}, Action::Usage, "--rds-wait takes 0 to 600 seconds, not soon", nullptr},
        {{"status", "--rds-wait", "3"}, Action::Usage, "--rds-wait goes with --radio", nullptr},
        {{"status", "--from", "95"}, Action::Usage, "--from goes with status --radio", nullptr},
        {{"--rds-wait", "3", "tune", "95"}, Action::Usage, "--rds-wait goes with status and survey", nullptr},
        {{"survey", "--radio"}, Action::Run, "", Made<RadioSurveyTask>([](auto& t) {
             // With neither --format nor -o, format stays empty. --json, or a name such as .radio
             // or fm.html, selects one.
             EXPECT_FALSE(t.format);
             EXPECT_EQ(t.rdsWait, milliseconds(3000));
         })},
        {{"--json", "survey", "--radio"}, Action::Run, "", Made<RadioSurveyTask>([](auto& t) { EXPECT_EQ(t.format, RadioFormat::Json); })},
        {{"survey", "--radio", "-o", "/home/u/.radio"}, Action::Run, "",
         Made<RadioSurveyTask>([](auto& t) { EXPECT_EQ(t.format, RadioFormat::Radio); })},
        {{"survey", "--radio", "--format", "radio", "-o", "fm.txt", "--rds-wait", "0"}, Action::Run, "",
         Made<RadioSurveyTask>([](auto& t) {
             // An explicit --format radio that agrees with the fm.txt name is accepted, and
             // --rds-wait 0 is kept as 0 ms.
             EXPECT_EQ(t.format, RadioFormat::Radio);
             EXPECT_EQ(t.rdsWait, milliseconds(0));
         })},
        {{"survey", "--radio", "-o", "fm.html"}, Action::Run, "", Made<RadioSurveyTask>([](auto& t) { EXPECT_EQ(t.format, RadioFormat::Html); })},
        {{"survey", "--radio", "--format", "csv", "-o", ".radio"}, Action::Usage,
         "--format csv asks for csv, but .radio is a radio file by its name", nullptr},
        {{"survey", "--radio", "--format", "xawtv"}, Action::Usage,
         "--format with --radio takes csv, json, radio or html (xawtv is television's)", nullptr},
        {{"survey", "--radio", "-o", "stationlist.xml"}, Action::Usage,
         "stationlist.xml is a television station list by its name (tvtime)", nullptr},
        {{"survey", "--radio", "2"}, Action::Usage, "survey --radio takes no band: the radio's is [Radio] Band=, CCIR", nullptr},
        {{"survey", "--radio", "--need-picture"}, Action::Usage, "--need-picture is television's", nullptr},
        {{"survey", "--radio", "--thumbnails", "t"}, Action::Usage, "--thumbnails is television's", nullptr},
        {{"survey", "--radio", "--lang", "cs"}, Action::Usage, "--lang is television's", nullptr},
        {{"survey", "--rds-wait", "1"}, Action::Usage, "--rds-wait goes with --radio", nullptr},
        {{"survey", "--format", "radio"}, Action::Usage, "--format takes tvtime, xawtv, csv, json or html", nullptr},
    };
    // The same run as the television table, without the task check.
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += " " + a;
        const Parsed p = ParseCommandLine(c.args);
        EXPECT_EQ(p.action, c.action) << shown << ": " << p.text;
        EXPECT_NE(p.text.find(c.said), std::string::npos) << shown << ": " << p.text;
        if (c.check && p.action == Action::Run) {
            SCOPED_TRACE(shown);
            c.check(p);
        }
    }
    // [Radio] Band= is the band the words are read by.
    settings.Write("[Radio]\nBand=OIRT\n");
    const Parsed oirt = ParseCommandLine({"tune", "--radio", "70"});
    EXPECT_EQ(oirt.action, Action::Run) << oirt.text;
    const Parsed ccir = ParseCommandLine({"tune", "--radio", "95"});
    EXPECT_NE(ccir.text.find("95 MHz is outside the radio's band, OIRT, 65.8 to 74 MHz"), std::string::npos) << ccir.text;
}

// Each command is in the table once, with its help, and every option it
// takes is one the parser knows.
// The file's [Tuner] as the checks read it: its range and its channels.
TEST(CommandLine, TheChecksFollowTheTunerOfTheSettings) {
    OwnSettings settings;
    // With this tuner Type in the file, C14 and 44 pass while E5 is not a channel, so both the
    // range and the channel table follow the file's tuner.
    settings.Write("[Tuner]\nType=FM1236 MK3\n");
    const Parsed c14 = ParseCommandLine({"tune", "C14"});
    ASSERT_EQ(c14.action, Action::Run) << c14.text;
    const Parsed wide = ParseCommandLine({"tune", "44"});
    EXPECT_EQ(wide.action, Action::Run) << wide.text;
    const Parsed e5 = ParseCommandLine({"tune", "E5"});
    EXPECT_EQ(e5.action, Action::Usage);
    EXPECT_NE(e5.text.find("no such channel: E5"), std::string::npos) << e5.text;
    // --tuner over the file's.
    const Parsed over = ParseCommandLine({"--tuner", "5", "tune", "E5"});
    EXPECT_EQ(over.action, Action::Run) << over.text;
    // A tuner the file names that is refused leaves the judging to the
    // opening, which says why; the word's form is still checked.
    settings.Write("[Tuner]\nType=54\n");
    // With Type=54, a type that --tuner refuses above, each of these words parses to Run.
    for (const char* word : {"44", "C14", "E5"}) {
        const Parsed p = ParseCommandLine({"tune", word});
        EXPECT_EQ(p.action, Action::Run) << word << ": " << p.text;
    }
    const Parsed comma = ParseCommandLine({"tune", "175,25"});
    // "175,25" is refused as a usage error under other tuners, yet with Type=54 it also comes back
    // as Run.
    EXPECT_EQ(comma.action, Action::Run) << "a word no check could judge: " << comma.text;
}

TEST(CommandLine, TheTableOfCommands) {
    std::vector<std::string> names;
    // Commands() gives the table in a fixed order, and FindCommand must return the same pointer
    // for each name.
    for (const Command* c : Commands()) {
        names.emplace_back(c->name);
        EXPECT_EQ(FindCommand(c->name), c);
        const Parsed p = ParseCommandLine({std::string(c->name), "--help"});
        EXPECT_EQ(p.action, Action::Help) << c->name;
        for (const CommandOption& o : c->options) {
            // Its name and value, then at least two spaces before its help.
            std::string head(o.name.size() == 1 ? 1 : 2, '-');
            head += o.name;
            if (!o.value.empty()) (head += ' ') += o.value;
            head += "  ";
            EXPECT_NE(p.text.find("  " + head), std::string::npos) << c->name << ": " << o.name << "\n" << p.text;
        }
        // The general help must list each command's name indented by two spaces.
        EXPECT_NE(GeneralHelp().find("  " + std::string(c->name)), std::string::npos) << c->name;
    }
    // The order compared here is the order of Commands(), so adding a command means adding its
    // name to this list.
    EXPECT_EQ(names, (std::vector<std::string>{"probe", "tune", "status", "step", "search", "survey", "snapshot", "listen",
                                               "channels", "tuners", "serve"}));
}

// Each option's help stands apart from the option, two blanks at least, in
// every command's help; and the help names every exit status.
TEST(CommandLine, TheHelpTexts) {
    for (const Command* c : Commands()) {
        // This reads CommandHelp directly, where the previous test read the parser's --help text.
        const std::string help = CommandHelp(*c);
        for (const CommandOption& o : c->options) {
            // The leading newline and two spaces make the option start its own indented line.
            std::string head = "\n  " + std::string(o.name.size() == 1 ? "-" : "--") + std::string(o.name);
            if (!o.value.empty()) head += " " + std::string(o.value);
            const std::size_t at = help.find(head + "  ");
            if (at == std::string::npos) {
                ADD_FAILURE() << c->name << ": " << head.substr(1) << " with two blanks after it\n" << help;
                continue;
            }
            // After the padding, the option's help text must follow in full and end the line, so
            // each option's help stays on one line.
            const std::size_t text = help.find_first_not_of(' ', at + head.size());
            EXPECT_EQ(help.compare(text, o.help.size() + 1, std::string(o.help) + "\n"), 0) << c->name << ": " << head.substr(1);
        }
    }
    const struct {
        int status;
        const char* said;
    } statuses[] = {
        {kDone, "0 done"}, {kUsage, "1 usage"}, {kNoTuner, "2 no tuner or no bus"}, {kTransferFailed, "3 a transfer failed"},
        {kCannotListen, "4 the remote control cannot listen"}, {kNothingFound, "5 a search found no station"},
        {kNoPicture, "6 no picture (snapshot, survey --need-picture)"}, {kSoundRefused, "7 the sound's mode refused (tune --sound)"},
        {kNoSound, "8 no sound (listen)"},
    };
    // Newlines become spaces so that a status's wording can wrap across lines in the help and
    // still be found.
    std::string general = GeneralHelp();
    std::replace(general.begin(), general.end(), '\n', ' ');
    for (const auto& s : statuses) {
        // Each expected text must start with its own status number and a space, which keeps the
        // constants and their wording in step.
        EXPECT_EQ(std::string(s.said).rfind(std::to_string(s.status) + " ", 0), 0u) << s.said;
        EXPECT_NE(general.find(s.said), std::string::npos) << s.said;
    }
}

}  // namespace
}  // namespace rastel::cli
