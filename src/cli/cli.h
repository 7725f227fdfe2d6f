#pragma once
// What every rastelctl command shares: the parsed invocation, the table of
// commands, the exit codes, and opening the station.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/terminal_face.h"
#include "common/output_file.h"
#include "station/station.h"
#include "remote/survey_lines.h"
#include "survey/station_lists.h"

namespace rastel::cli {

// Exit codes, as the manual page has them.
inline constexpr int kDone = 0;
inline constexpr int kUsage = 1;
inline constexpr int kNoTuner = 2;
inline constexpr int kTransferFailed = 3;
inline constexpr int kCannotListen = 4;
inline constexpr int kNothingFound = 5;  // a search that ran to the band's end without a station
inline constexpr int kNoPicture = 6;     // the picture could not be had, or stopped

struct Command;

// The command line, parsed and checked. The options as given, then what the
// command's check made of its words and options; nothing has touched the
// tuner yet.
struct Invocation {
    // for every command
    std::optional<std::string> config, driver;
    bool json = false, quiet = false, fast = false, pllOff = false;
    int precision = kDefaultPrecision;
    const Command* command = nullptr;
    std::vector<std::string> words;  // the command's own words, after its name

    // the commands' own options
    std::optional<std::string> from, format, output, listen, frames, thumbnails;
    bool watch = false, channel = false, needPicture = false;
    int intervalMs = 100;
    bool intervalGiven = false;

    // what the check made of them
    std::optional<double> fromMHz;        // --from
    std::optional<double> tuneMHz;        // tune: a frequency
    int tuneLine = 0;                     // tune: a channel's line
    std::string note;                     // tune: how an ambiguous word was taken
    StepButton button = StepButton::Up;   // step
    int direction = 0;                    // search: +1 or -1
    int band = 0;                         // survey: 0 (all) or 1..3
    std::optional<SurveyFormat> surveyFormat;
    int settleFrames = 0;                 // snapshot: frames to wait for
};

struct CommandOption {
    std::string_view name;   // the long name, without "--" ("o" stands alone as -o)
    std::string_view value;  // its value's name; empty: a switch
    std::string_view help;
};

struct Command {
    std::string_view name;
    std::string_view synopsis;  // the words and options after the name
    std::string_view summary;
    std::vector<CommandOption> options;
    // Checks the words and options and fills in what they mean; false with
    // the reason. Touches nothing.
    bool (*check)(Invocation& in, std::string& why);
    int (*run)(const Invocation& in);
};

// The check of a command that takes no words ("probe takes no arguments").
bool TakesNoWords(Invocation& in, std::string& why);

// Every command, in the order the help lists them.
std::span<const Command* const> Commands();
const Command* FindCommand(std::string_view name);

// What the command line asks: a command to run, or an answer to print.
struct Parsed {
    Invocation invocation;
    enum class Action { Run, Help, Version, Usage } action = Action::Run;
    std::string text;  // the help, the version or the reason for the usage line
};
Parsed ParseCommandLine(const std::vector<std::string>& arguments);  // without the program's name

extern const char kUsageLine[];
std::string GeneralHelp();
std::string CommandHelp(const Command& command);
std::string VersionText();
int Usage(const std::string& why);  // the reason and the usage line on stderr; kUsage

// The options tune and snapshot share, as the help says them: constants,
// so that the command table of any file may copy them.
inline constexpr CommandOption kChannelOption{"channel", "", "the word is a channel's name, even a number (--channel 21)"};
inline constexpr CommandOption kFromOption{"from", "FREQ", "where the tuner stands now, MHz: the message's byte order follows it"};

// tune's and snapshot's word: a frequency in MHz or a channel's name, into
// tuneMHz or tuneLine (and a note when a number is also a channel).
bool CheckTuneWord(Invocation& in, const std::string& word, std::string& why);
// Tunes as the word asked (--from as tune takes it).
void TuneAsAsked(const Invocation& in, Station& station);

// The picture's class, its figures and the decoder's flags, as lines or
// into a JSON object.
std::string PictureLines(const PictureShot& shot);
void AddPicture(class QJsonObject& object, const PictureShot& shot);

// A number as C reads it, whatever the locale; nothing unless all of text is one.
std::optional<double> Number(std::string_view text);
bool InTunerRange(double mhz);

// The station for a command: settings read once, the face attached, the bus
// open and the tuner found. Nothing, said on stderr, with exit points that the
// manual gives (2: no bus or no tuner; 1: settings that a usage error makes).
class Opened {
public:
    // Reads the settings, opens the bus and probes; the options' settings
    // (precision, fast, PLL off) are taken as set, sending nothing. Serving,
    // the remote control's settings count too (--listen, or 127.0.0.1:4532).
    static std::unique_ptr<Opened> Open(const Invocation& in, int& exitCode, bool serving = false);

    Station& station() { return *station_; }
    TerminalView& view() { return view_; }
    // The exit code for a command that ran to its end: interrupted, failed
    // transfers, or done.
    int Finish() const;

private:
    TerminalView view_;
    TerminalDialogs dialogs_;
    TerminalFace face_;
    std::unique_ptr<Station> station_;
};

// The command's results on standard output: plain lines, or one JSON object
// a line, all through Print, so that a standard output that cannot be written
// is found (exit 3). A name apart from Say because it is what a script reads
// and pipes on, never a message: those go to stderr or the journal.
void Print(std::string_view text);
// Flushes; false with the reason when anything written to standard output
// was lost.
bool OutputWritten(std::string& why);
void PrintTuned(const Invocation& in, const TuningState& s);
void PrintJson(const class QJsonObject& object);
// A frequency as JSON numbers have it: FormatFreq's digits, read back.
double JsonMHz(double mhz);

}  // namespace rastel::cli
