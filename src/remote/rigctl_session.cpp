#include "remote/rigctl_session.h"

#include "remote/survey_lines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "remote/rigctl_caps.h"
#include "tuner/tuner.h"
#include "tuning/channel_table.h"

namespace rastel {

struct RigctlSession::Reply {
    struct Value {
        std::string label;  // empty: the value stands alone in the extended form too
        std::string text;   // several lines when it ends in "\n"
    };
    std::vector<Value> values;
    int code = rig::kOk;
    bool reportAlways = false;  // the plain form ends with an RPRT line after its values too
};

struct RigctlSession::Command {
    std::string_view letter;  // empty: only the long name
    std::string_view name;
    int args;
    bool changes;       // acts on the tuner or the window: refused while a box is open
    bool bare;          // extended form without the name line, and without RPRT after values
    const char* list;   // what "?" as the first argument lists; nullptr: no list
    Reply (*run)(RigctlSession& s, const std::vector<std::string_view>& args);
};

namespace {

using Reply = RigctlSession::Reply;
using Args = std::vector<std::string_view>;

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::optional<int> ParseSmallInt(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// What "l STRENGTH" reports for a status byte: dB relative to S9, -54 (S0)
// without lock; with lock 0 at the AFC window's centre, 6 dB less a level away
// and 12 dB less at its edges or beyond its scale.
int StrengthOfStatus(std::uint8_t status) {
    if (!IsLocked(status)) return -54;
    switch (AfcLevel(status)) {
        case kAfcCentre: return 0;
        case kAfcCentre - 1:
        case kAfcCentre + 1: return -6;
        default: return -12;
    }
}

// What "l STRENGTH" reports for the radio's signal: its percent on the
// same scale of S units, 6 dB each, S0 (-54) at 0 % to S9 (0) at 100 %.
int StrengthOfRadio(int percent) {
    const int units = static_cast<int>(std::lround(std::clamp(percent, 0, 100) * 9 / 100.0));
    return -54 + 6 * units;
}

// The Hz of a "F" command, if it is a finite number from low to high MHz.
std::optional<double> ParseTuneHz(std::string_view text, double low, double high) {
    double hz = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), hz);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!(hz >= low * 1e6 && hz <= high * 1e6)) return std::nullopt;  // NaN fails here too
    return hz;
}

std::string Hz(double mhz) { return std::to_string(std::llround(mhz * 1e6)); }

Reply Value(std::string label, std::string text) { return Reply{{{std::move(label), std::move(text)}}}; }
Reply Code(int code) { return Reply{{}, code}; }

// Vision is AM and only AM; the passband is the channel's width, 8 MHz in
// band 3 and 7 MHz below.
std::string Passband(const TuningState& s) { return s.Band == 3 ? "8000000" : "7000000"; }
// FM broadcast is WFM, its passband Hamlib's normal one for it.
constexpr const char* kRadioPassband = "230000";

constexpr std::string_view kPrefixes = "+;|,";
// An argument count: one band number (1, 2 or 3) if the next word is one.
constexpr int kOptionalBand = -1;

}  // namespace

// Every command in one table: its letter, its long name, how many arguments
// it takes, and what it does.
const RigctlSession::Command* RigctlSession::Find(std::string_view word) {
static const Command kCommands[] = {
    {"F", "set_freq", 1, true, false, nullptr, [](RigctlSession& s, const Args& a) { return s.SetFrequency(a[0]); }},
    {"f", "get_freq", 0, false, false, nullptr, [](RigctlSession& s, const Args&) { return s.Frequency(); }},
    {"M", "set_mode", 2, true, false, "AM ", [](RigctlSession& s, const Args& a) { return s.SetMode(a[0]); }},
    {"m", "get_mode", 0, false, false, nullptr, [](RigctlSession& s, const Args&) { return s.Mode(); }},
    {"V", "set_vfo", 1, true, false, "VFOA ", [](RigctlSession& s, const Args& a) { return s.SetVfo(a[0]); }},
    {"v", "get_vfo", 0, false, false, nullptr, [](RigctlSession&, const Args&) { return Value("VFO", "VFOA"); }},
    {"L", "set_level", 2, true, false, "", [](RigctlSession&, const Args&) { return Code(-rig::kNotAvailable); }},
    {"l", "get_level", 1, false, false, "RAWSTR STRENGTH ",
     [](RigctlSession& s, const Args& a) { return s.GetLevel(a[0]); }},
    {"s", "get_split_vfo", 0, false, false, nullptr,
     [](RigctlSession&, const Args&) { return Reply{{{"Split", "0"}, {"TX VFO", "VFOA"}}}; }},
    {"_", "get_info", 0, false, false, nullptr,
     [](RigctlSession& s, const Args&) { return Value("Info", "Rastel " + s.version_); }},
    {"1", "dump_caps", 0, false, false, nullptr,
     [](RigctlSession& s, const Args&) {
         return Reply{{{"", DumpCaps(s.target_.State(), s.target_.RadioOffered())}}, rig::kOk, true};
     }},
    {"q", "quit", 0, false, true, nullptr, [](RigctlSession& s, const Args&) { return s.closing_ = true, Code(0); }},
    {"Q", "quit", 0, false, true, nullptr, [](RigctlSession& s, const Args&) { return s.closing_ = true, Code(0); }},
    {"", "chk_vfo", 0, false, true, nullptr, [](RigctlSession&, const Args&) { return Value("ChkVFO", "0"); }},
    {"", "dump_state", 0, false, false, nullptr,
     [](RigctlSession& s, const Args&) { return Value("", DumpState(s.target_.State(), s.target_.RadioOffered())); }},
    {"", "get_powerstat", 0, false, false, nullptr,
     [](RigctlSession&, const Args&) { return Value("Power Status", "1"); }},
    {"", "get_lock_mode", 0, false, false, nullptr,
     [](RigctlSession&, const Args&) { return Reply{{{"Locked", "0"}}, rig::kOk, true}; }},
    {"", "get_vfo_info", 1, false, false, nullptr, [](RigctlSession& s, const Args& a) { return s.VfoInfo(a[0]); }},
    {"", "set_vfo_opt", 1, true, false, nullptr, [](RigctlSession&, const Args&) { return Code(-rig::kNotAvailable); }},
    {"", "rastel_status", 0, false, false, nullptr, [](RigctlSession& s, const Args&) { return s.Status(); }},
    {"", "rastel_band", 1, true, false, nullptr,
     [](RigctlSession& s, const Args& a) {
         const std::optional<int> band = ParseSmallInt(a[0]);
         if (!band || *band < 1 || *band > 3) return Code(-rig::kInvalid);
         return s.ReplyFor(s.target_.PressBandButton(*band));
     }},
    {"", "rastel_step", 1, true, false, nullptr, [](RigctlSession& s, const Args& a) { return s.Step(a[0]); }},
    {"", "rastel_precision", 1, true, false, nullptr,
     [](RigctlSession& s, const Args& a) {
         const std::optional<int> index = ParseSmallInt(a[0]);
         if (!index || *index < 0 || *index >= static_cast<int>(kTuningSteps.size())) return Code(-rig::kInvalid);
         return s.ReplyFor(s.target_.ChoosePrecision(*index));
     }},
    {"", "rastel_channel", 1, true, false, nullptr, [](RigctlSession& s, const Args& a) { return s.PickChannel(a[0]); }},
    {"", "rastel_scan", 1, true, false, nullptr, [](RigctlSession& s, const Args& a) { return s.Search(a[0]); }},
    {"", "rastel_survey", kOptionalBand, true, false, nullptr,
     [](RigctlSession& s, const Args& a) {
         const std::optional<int> band = a.empty() ? std::optional<int>(0) : ParseSmallInt(a[0]);
         if (!band || *band < 0 || *band > 3) return Code(-rig::kInvalid);
         std::vector<SurveyStation> stations;
         const RemoteTarget::Outcome outcome = s.target_.Survey(*band, stations);
         const std::string lines = SurveyLines(stations);
         // A survey that failed has no stations to tell: what it found may
         // be what it should not have kept.
         if (outcome == RemoteTarget::Outcome::Rejected || outcome == RemoteTarget::Outcome::Invalid ||
             outcome == RemoteTarget::Outcome::Failed) {
             return s.ReplyFor(outcome);
         }
         // What was found, then whether it is all: RPRT 0, or -6 after a
         // failed transfer, -10 when it was stopped.
         Reply reply{{}, s.ReplyFor(outcome).code, true};
         if (!lines.empty()) reply.values.push_back({"", lines});
         return reply;
     }},
    {"", "rastel_stop", 0, true, false, nullptr,
     [](RigctlSession& s, const Args&) { return s.target_.Stop(), Code(rig::kOk); }},
};
    const bool longName = word.size() > 1 && word.front() == '\\';
    if (longName) word.remove_prefix(1);
    for (const Command& c : kCommands) {
        if ((!longName && !c.letter.empty() && word == c.letter) || word == c.name) return &c;
    }
    return nullptr;
}


RigctlSession::RigctlSession(RemoteTarget& target, std::string version)
    : target_(target), version_(std::move(version)) {}

void RigctlSession::Feed(std::string_view bytes) {
    if (!closing_) input_.append(bytes);
}

namespace {
// More bytes than a line may have, and still no end of line: "\r" may still
// come before the "\n".
bool Overlong(std::string_view unread) {
    return unread.size() > RigctlSession::kMaxLine + 1 ||
           (unread.size() == RigctlSession::kMaxLine + 1 && unread.back() != '\r');
}
}  // namespace

bool RigctlSession::HasWork() const {
    if (closing_) return false;
    const std::string_view unread = std::string_view(input_).substr(consumed_);
    return unread.find('\n') != std::string_view::npos || Overlong(unread);
}

bool RigctlSession::HandleNext() {
    if (busy_ || closing_) return false;
    busy_ = true;
    const std::size_t end = input_.find('\n', consumed_);
    bool handled = false;
    std::string line;
    if (end != std::string::npos) {
        line.assign(input_, consumed_, end - consumed_);
        consumed_ = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        handled = true;
    } else if (Overlong(std::string_view(input_).substr(consumed_))) {
        line.assign(kMaxLine + 1, 'x');  // refused below, like a complete one
        handled = true;
    }
    if (handled) {
        if (line.size() > kMaxLine) {
            output_ += "RPRT -" + std::to_string(rig::kInvalid) + "\n";
            closing_ = true;
        } else {
            HandleLine(line);  // a copy: a search inside the command may add input
        }
    }
    if (closing_) {
        input_.clear();
        consumed_ = 0;
    } else if (consumed_ == input_.size() || consumed_ > 4096) {
        input_.erase(0, consumed_);
        consumed_ = 0;
    }
    busy_ = false;
    return handled;
}

void RigctlSession::Receive(std::string_view bytes) {
    Feed(bytes);
    while (HandleNext()) {
    }
}

std::string RigctlSession::TakeOutput() {
    std::string out;
    out.swap(output_);
    return out;
}

void RigctlSession::HandleLine(std::string_view line) {
    const std::vector<std::string_view> words = Words(line);  // as rigctld: an empty line gets no answer
    for (std::size_t i = 0; i < words.size() && !closing_;) {
        std::string_view word = words[i++];
        char separator = 0;  // 0: the plain form
        if (kPrefixes.find(word.front()) != std::string_view::npos) {
            separator = word.front() == '+' ? '\n' : word.front();
            word.remove_prefix(1);
            if (word.empty()) {  // "+ f": the command is the next word
                if (i == words.size()) return;
                word = words[i++];
            }
        }
        const Command* command = Find(word);
        if (!command) {
            // Where the next command would start is unknown: the rest of the line goes too.
            output_ += "RPRT -" + std::to_string(rig::kNotAvailable) + "\n";
            return;
        }
        int wanted = command->args;
        if (wanted > 0 && command->list && i < words.size() && words[i] == "?") wanted = 1;
        if (wanted == kOptionalBand) {
            wanted = i < words.size() && words[i].size() == 1 && words[i][0] >= '0' && words[i][0] <= '9' ? 1 : 0;
        }
        const std::size_t available = words.size() - i;
        std::vector<std::string_view> args(words.begin() + static_cast<std::ptrdiff_t>(i),
                                           words.begin() + static_cast<std::ptrdiff_t>(i + std::min<std::size_t>(available, wanted)));
        i += args.size();
        RunCommand(*command, separator, args);
    }
}

void RigctlSession::RunCommand(const Command& command, char separator, const std::vector<std::string_view>& args) {
    ++commandsRun_;
    Reply reply;
    const bool listing = command.list && !args.empty() && args[0] == "?";
    if (static_cast<int>(args.size()) < (listing ? 1 : std::max(command.args, 0))) {
        reply = Code(-rig::kInvalid);
    } else if (listing) {
        // rigctld ends every list with RPRT 0 in the plain form, but that of get_level.
        const bool modes = command.name == "set_mode" && target_.RadioOffered();
        reply = Reply{{{"", modes ? "AM WFM " : command.list}}, rig::kOk, command.name != "get_level"};
    } else if (command.changes && target_.InputHeld()) {
        reply = Code(-rig::kRejected);  // a message box waits for the user: nothing acts beneath it
    } else {
        reply = command.run(*this, args);
    }

    const auto end = [](const std::string& text, char sep) { return text.ends_with('\n') ? text : text + sep; };
    if (separator) {
        if (!command.bare) {
            std::string head = std::string(command.name) + ":";
            for (std::string_view a : args) (head += ' ') += a;
            output_ += head + separator;
        }
        if (command.bare && !reply.values.empty()) {  // chk_vfo: its labelled value, on a line of its own
            for (const Reply::Value& v : reply.values) output_ += v.label + ": " + v.text + "\n";
            return;
        }
        for (const Reply::Value& v : reply.values) output_ += end(v.label.empty() ? v.text : v.label + ": " + v.text, separator);
    } else {
        for (const Reply::Value& v : reply.values) output_ += end(v.text, '\n');
        if (!reply.values.empty() && reply.code == rig::kOk && !reply.reportAlways) return;
    }
    output_ += "RPRT " + std::to_string(reply.code) + "\n";
}

RigctlSession::Reply RigctlSession::ReplyFor(RemoteTarget::Outcome outcome) const {
    switch (outcome) {
        case RemoteTarget::Outcome::Done: return Code(rig::kOk);
        case RemoteTarget::Outcome::Rejected: return Code(-rig::kRejected);
        case RemoteTarget::Outcome::TransferFailed: return Code(-rig::kIoError);
        case RemoteTarget::Outcome::Invalid: return Code(-rig::kInvalid);
        case RemoteTarget::Outcome::Stopped: return Code(-rig::kCutShort);
        case RemoteTarget::Outcome::Failed: return Code(-rig::kInternal);
    }
    return Code(-rig::kInvalid);
}

// The frequency of the mode: the radio's in WFM (0 before its first tune),
// television's in AM.
double RigctlSession::ModeMHz() const {
    if (target_.RadioOn()) return target_.TunedRadio().value_or(0);
    return target_.State().LastFreq;
}

RigctlSession::Reply RigctlSession::Frequency() const { return Value("Frequency", Hz(ModeMHz())); }

RigctlSession::Reply RigctlSession::SetFrequency(std::string_view text) {
    if (target_.RadioOn()) {
        const RadioBand* band = target_.RadioOffered();
        const std::optional<double> hz = band ? ParseTuneHz(text, band->Low, band->High) : std::nullopt;
        if (!hz) return Code(-rig::kInvalid);
        return ReplyFor(target_.TuneRadio(*hz / 1e6));
    }
    const TuningState& s = target_.State();
    const std::optional<double> hz = ParseTuneHz(text, s.Lowest(), s.Highest());
    if (!hz) return Code(-rig::kInvalid);
    return ReplyFor(target_.TuneTo(*hz / 1e6));
}

RigctlSession::Reply RigctlSession::GetLevel(std::string_view name) {
    if (name != "STRENGTH" && name != "RAWSTR") return Code(-rig::kInvalid);
    if (target_.RadioOn()) {
        // Read now: the radio has no idle poll of its own to keep a status.
        const std::optional<RadioSignal> signal = target_.ReadRadioSignal();
        if (!signal) return Code(-rig::kIoError);
        return Value("", std::to_string(name == "STRENGTH" ? StrengthOfRadio(signal->Percent) : signal->Percent));
    }
    const std::uint8_t status = target_.State().Status;
    if (name == "STRENGTH") return Value("", std::to_string(StrengthOfStatus(status)));
    return Value("", std::to_string(status));
}

// AM is television's vision carrier, WFM the FM radio: switching between
// them opens or closes the radio. A mode the tuner does not have, WFM on a
// tuner without FM among them, is not available.
RigctlSession::Reply RigctlSession::SetMode(std::string_view mode) {
    if (mode != "AM" && mode != "WFM") return Code(-rig::kNotAvailable);
    const RemoteTarget::Outcome outcome = target_.SwitchRadio(mode == "WFM");
    return outcome == RemoteTarget::Outcome::Invalid ? Code(-rig::kNotAvailable) : ReplyFor(outcome);
}

RigctlSession::Reply RigctlSession::Mode() const {
    if (target_.RadioOn()) return Reply{{{"Mode", "WFM"}, {"Passband", kRadioPassband}}};
    return Reply{{{"Mode", "AM"}, {"Passband", Passband(target_.State())}}};
}

RigctlSession::Reply RigctlSession::SetVfo(std::string_view vfo) {
    return Code(vfo == "VFOA" || vfo == "currVFO" ? rig::kOk : -rig::kNotAvailable);
}

RigctlSession::Reply RigctlSession::VfoInfo(std::string_view vfo) {
    if (vfo != "VFOA" && vfo != "currVFO") return Code(-rig::kNotAvailable);
    const TuningState& s = target_.State();
    const bool radio = target_.RadioOn();
    return Reply{{{"Freq", Hz(ModeMHz())},
                  {"Mode", radio ? "WFM" : "AM"},
                  {"Width", radio ? kRadioPassband : Passband(s)},
                  {"Split", "0"},
                  {"SatMode", "0"}}};
}

RigctlSession::Reply RigctlSession::Status() {
    if (target_.RadioOn()) {
        const std::optional<RadioSignal> signal = target_.ReadRadioSignal();
        if (!signal) return Code(-rig::kIoError);
        return Reply{{
            {"", "frequency=" + Hz(ModeMHz())},
            {"", "mode=WFM"},
            {"", "signal=" + std::to_string(signal->Percent)},
            {"", "stereo=" + std::to_string(signal->Stereo ? 1 : 0)},
        }};
    }
    const TuningState& s = target_.State();
    const int line = s.ShownChannel;
    const bool known = line > 0 && line <= s.ChannelCount;
    return Reply{{
        {"", "frequency=" + Hz(s.LastFreq)},
        {"", "band=" + std::to_string(s.Band)},
        {"", "lock=" + std::to_string(IsLocked(s.Status) ? 1 : 0)},
        {"", "afc=" + std::to_string(AfcLevel(s.Status))},
        {"", "channel=" + std::string(known ? ChannelName(s.Channels[line].Name) : "")},
    }};
}

RigctlSession::Reply RigctlSession::PickChannel(std::string_view name) {
    const int line = ChannelLineByName(target_.State(), name);
    return line ? ReplyFor(target_.PickChannel(line)) : Code(-rig::kInvalid);
}

RigctlSession::Reply RigctlSession::Step(std::string_view name) {
    const std::optional<StepButton> button = StepButtonNamed(name);
    return button ? ReplyFor(target_.Step(*button)) : Code(-rig::kInvalid);
}

RigctlSession::Reply RigctlSession::Search(std::string_view direction) {
    if (direction != "up" && direction != "down") return Code(-rig::kInvalid);
    const RemoteTarget::Outcome outcome = target_.Search(direction == "up" ? +1 : -1);
    if (outcome == RemoteTarget::Outcome::Rejected || outcome == RemoteTarget::Outcome::Invalid) return ReplyFor(outcome);
    // Where it settled (or stopped); after a failed transfer or a stop the
    // answer goes on with its RPRT line, as a get's does when it fails.
    Reply reply = Frequency();
    reply.code = ReplyFor(outcome).code;
    return reply;
}

}  // namespace rastel
