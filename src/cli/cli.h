#pragma once
// What every rastelctl command shares: the global options, what a command
// is, the table of commands, the exit codes, and opening the station. Each
// command declares and reads its own options in its own file.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/terminal_face.h"
#include "station/station.h"

namespace rastel::cli {

// Exit codes, as the manual page has them.
inline constexpr int kDone = 0;
inline constexpr int kUsage = 1;
inline constexpr int kNoTuner = 2;
inline constexpr int kTransferFailed = 3;
inline constexpr int kCannotListen = 4;
inline constexpr int kNothingFound = 5;  // a search that ran to the band's end without a station
inline constexpr int kNoPicture = 6;     // the picture could not be had, or stopped
inline constexpr int kSoundRefused = 7;  // the sound's mode could not be set
inline constexpr int kNoSound = 8;       // the sound could not be had, or ended

struct Command;

// The options of every command, and the command with its words: the command
// line as parsed, before anything has touched the tuner. A command's own
// options are its own (each file declares and reads them).
struct Invocation {
    std::optional<std::string> config, driver, tuner;
    bool json = false, quiet = false, fast = false, pllOff = false;
    int precision = kDefaultPrecision;
    const Command* command = nullptr;
    std::vector<std::string> words;  // the command's own words, after its name
    // The settings, read the first time a check or the opening asks
    // (LoadedSettings), and the tuner's bands and channels from them
    // (TunerTables): one reading of the file for the whole command.
    mutable std::shared_ptr<const SettingsLoad> settings;
    mutable std::shared_ptr<const TuningState> tables;
    // The settings name a tuner that is refused: a check cannot judge a
    // frequency or a channel by it, and leaves that to the opening, which
    // says why.
    mutable bool tunerUnknown = false;
};

// ativideo.ini (or --config's file) as --driver and --tuner amend it, read
// once for the command; serve reads its own, with --listen.
const SettingsLoad& LoadedSettings(const Invocation& in);

// The bands and channel list of the tuner the command will find: the kernel
// type --tuner or the settings name, the FI1216 module's otherwise (and when
// the settings cannot be read: opening them says why). For the checks of a
// command's words, before the bus is opened.
const TuningState& TunerTables(const Invocation& in);

// The command's own options as the command line gave them, for its check: a
// switch has an empty value, an option given twice its last.
class GivenOptions {
public:
    void Set(std::string_view name, std::string value) { values_[std::string(name)] = std::move(value); }
    bool Has(std::string_view name) const { return values_.find(name) != values_.end(); }
    std::optional<std::string> Value(std::string_view name) const {
        const auto it = values_.find(name);
        return it == values_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// A command ready to run: its own struct, with its options and what its
// check made of them and of its words.
class Task {
public:
    virtual ~Task() = default;
    virtual int Run(const Invocation& in) const = 0;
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
    // Reads the words and the options given into the command's task;
    // nothing, with the reason, when they make no sense. Touches nothing.
    std::unique_ptr<Task> (*check)(const Invocation& in, const GivenOptions& given, std::string& why);
};

// For the check of a command that takes no words ("probe takes no arguments").
bool TakesNoWords(const Invocation& in, std::string& why);

// Every command, in the order the help lists them.
std::span<const Command* const> Commands();
const Command* FindCommand(std::string_view name);

// What the command line asks: a command to run, or an answer to print.
struct Parsed {
    Invocation invocation;
    std::unique_ptr<Task> task;  // to run: what the command's check made of it
    enum class Action { Run, Help, Version, Usage } action = Action::Run;
    std::string text;  // the help, the version or the reason for the usage line
};
Parsed ParseCommandLine(const std::vector<std::string>& arguments);  // without the program's name

std::string UsageLine();  // the global options and COMMAND [ARGUMENTS]
std::string GeneralHelp();
std::string CommandHelp(const Command& command);
std::string VersionText();
int Usage(const std::string& why);  // the reason and the usage line on stderr; kUsage

// --from, where the tuner stands now, as several commands take it: one
// reading and one reason for all, each command with its own help, or one of
// these.
inline constexpr CommandOption kFromOption{"from", "FREQ", "where the tuner stands now, MHz: the message's byte order follows it"};
inline constexpr CommandOption kNeededFromOption{"from", "FREQ", "where the tuner stands now, MHz (needed)"};
bool ReadFrom(const Invocation& in, const GivenOptions& given, std::optional<double>& mhz, std::string& why);

// The picture's class, its figures and the decoder's flags, as lines or
// into a JSON object.
// aspect: the shape the frame is shown in, printed where it is known (the
// broadcast signals one, or [Picture] Aspect= sets it).
std::string PictureLines(const PictureShot& shot, const PictureAspect& aspect = {});
void AddPicture(class QJsonObject& object, const PictureShot& shot, const PictureAspect& aspect = {});

// A number as C reads it, whatever the locale; nothing unless all of text is one.
std::optional<double> Number(std::string_view text);
// "175.25", "175.25MHz", "175.25 mhz": a frequency in MHz, as Number reads it.
std::optional<double> Megahertz(std::string text);
bool InTunerRange(const Invocation& in, double mhz);
// "48.25 to 855.25 MHz": the range of the tuner the command will find.
std::string TunerRangeText(const Invocation& in);

// The station for a command: settings read once, the face attached, the bus
// open and the tuner found. Nothing, said on stderr, with exit points that the
// manual gives (2: no bus or no tuner; 1: settings that a usage error makes).
class Opened {
public:
    // Reads the settings, opens the bus and probes; the options' settings
    // (precision, fast, PLL off) are taken as set, sending nothing.
    static std::unique_ptr<Opened> Open(const Invocation& in, int& exitCode);
    // Serving, the remote control's settings count too: listen (--listen),
    // else Listen= of the settings, else 127.0.0.1:4532.
    static std::unique_ptr<Opened> OpenToServe(const Invocation& in, const std::optional<std::string>& listen, int& exitCode);

    Station& station() { return *station_; }
    TerminalView& view() { return view_; }
    // The exit code for a command that ran to its end: interrupted, failed
    // transfers, or done.
    int Finish() const;

private:
    static std::unique_ptr<Opened> OpenStation(const Invocation& in, bool serving, const std::optional<std::string>& listen,
                                               int& exitCode);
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
