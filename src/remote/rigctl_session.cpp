#include "remote/rigctl_session.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "remote/rigctl_caps.h"
#include "tuner/tuner.h"

namespace rastel {

namespace {

constexpr double kLowestHz = 48250000;
constexpr double kHighestHz = 855250000;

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

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A channel's name as the list shows it, without its carrier: "E5" of "E5 - 175.25".
std::string_view ChannelName(const std::string& line) {
    const std::size_t dash = line.find(" - ");
    return std::string_view(line).substr(0, dash);
}

// The command's long name, as "\name" gives it, for a one-letter command.
struct Alias {
    std::string_view longName;
    std::string_view letter;
};
constexpr std::array<Alias, 11> kAliases = {{
    {"set_freq", "F"},
    {"get_freq", "f"},
    {"set_mode", "M"},
    {"get_mode", "m"},
    {"set_vfo", "V"},
    {"get_vfo", "v"},
    {"set_level", "L"},
    {"get_level", "l"},
    {"get_split_vfo", "s"},
    {"get_info", "_"},
    {"quit", "q"},
}};

}  // namespace

int StrengthOfStatus(std::uint8_t status) {
    if (!IsLocked(status)) return -54;
    switch (AfcLevel(status)) {
        case kAfcCentre: return 0;
        case kAfcCentre - 1:
        case kAfcCentre + 1: return -6;
        default: return -12;
    }
}

std::optional<double> ParseTuneHz(std::string_view text) {
    double hz = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), hz);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!(hz >= kLowestHz && hz <= kHighestHz)) return std::nullopt;  // NaN fails here too
    return hz;
}

RigctlSession::RigctlSession(RemoteTarget& target, std::string version)
    : target_(target), version_(std::move(version)) {}

void RigctlSession::Receive(std::string_view bytes) {
    if (closing_) return;
    input_.append(bytes);
    if (busy_) return;
    busy_ = true;
    while (!closing_) {
        const std::size_t end = input_.find('\n', consumed_);
        if (end == std::string::npos) {
            if (input_.size() - consumed_ > kMaxLine) {
                Report(-rig::kInvalid);
                closing_ = true;
            }
            break;
        }
        std::string_view line(input_.data() + consumed_, end - consumed_);
        const std::size_t next = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kMaxLine) {
            Report(-rig::kInvalid);
            closing_ = true;
            break;
        }
        // The line is copied: a search inside the command may add input.
        const std::string copy(line);
        consumed_ = next;
        HandleLine(copy);
    }
    input_.erase(0, consumed_);
    consumed_ = 0;
    if (closing_) input_.clear();
    busy_ = false;
}

std::string RigctlSession::TakeOutput() {
    std::string out;
    out.swap(output_);
    return out;
}

void RigctlSession::Report(int code) { output_ += "RPRT " + std::to_string(code) + "\n"; }

void RigctlSession::Report(RemoteTarget::Outcome outcome) {
    switch (outcome) {
        case RemoteTarget::Outcome::Done: Report(rig::kOk); return;
        case RemoteTarget::Outcome::Rejected: Report(-rig::kRejected); return;
        case RemoteTarget::Outcome::TransferFailed: Report(-rig::kIoError); return;
    }
}

void RigctlSession::AnswerFrequency() {
    output_ += std::to_string(std::llround(target_.State().LastFreq * 1e6)) + "\n";
}

void RigctlSession::HandleLine(std::string_view line) {
    std::vector<std::string_view> words = Words(line);
    if (words.empty()) return;  // as rigctld: an empty line gets no answer
    std::string_view command = words.front();
    words.erase(words.begin());
    if (command.size() > 1 && command.front() == '\\') {
        command.remove_prefix(1);
        for (const Alias& alias : kAliases) {
            if (command == alias.longName) command = alias.letter;
        }
    }
    Dispatch(command, words);
}

void RigctlSession::Dispatch(std::string_view command, const std::vector<std::string_view>& args) {
    const bool none = args.empty();
    if (command == "q" || command == "Q") {
        closing_ = true;
    } else if (command == "F") {
        SetFrequency(args);
    } else if (command == "f" && none) {
        AnswerFrequency();
    } else if (command == "l") {
        GetLevel(args);
    } else if (command == "L") {
        Report(-rig::kNotAvailable);
    } else if (command == "m" && none) {
        output_ += "AM\n";
        output_ += target_.State().Band == 3 ? "8000000\n" : "7000000\n";
    } else if (command == "M") {
        SetMode(args);
    } else if (command == "v" && none) {
        output_ += "VFOA\n";
    } else if (command == "V") {
        SetVfo(args);
    } else if (command == "s" && none) {
        output_ += "0\nVFOA\n";
    } else if (command == "chk_vfo" && none) {
        output_ += "0\n";
    } else if (command == "dump_state" && none) {
        output_ += DumpState();
    } else if (command == "get_powerstat" && none) {
        output_ += "1\n";
    } else if (command == "_" && none) {
        output_ += "Rastel " + version_ + "\n";
    } else if (command.starts_with("rastel_")) {
        RastelCommand(command, args);
    } else if (command == "f" || command == "m" || command == "v" || command == "s" || command == "_" ||
               command == "chk_vfo" || command == "dump_state" || command == "get_powerstat") {
        Report(-rig::kInvalid);  // a get that takes no arguments was given some
    } else {
        Report(-rig::kNotAvailable);
    }
}

void RigctlSession::SetFrequency(const std::vector<std::string_view>& args) {
    const std::optional<double> hz = args.size() == 1 ? ParseTuneHz(args[0]) : std::nullopt;
    if (!hz) return Report(-rig::kInvalid);
    Report(target_.TuneTo(*hz / 1e6));
}

void RigctlSession::GetLevel(const std::vector<std::string_view>& args) {
    if (args.size() != 1) return Report(-rig::kInvalid);
    const std::uint8_t status = target_.State().Status;
    if (args[0] == "?") {
        output_ += "RAWSTR STRENGTH\n";
    } else if (args[0] == "STRENGTH") {
        output_ += std::to_string(StrengthOfStatus(status)) + "\n";
    } else if (args[0] == "RAWSTR") {
        output_ += std::to_string(status) + "\n";
    } else {
        Report(-rig::kInvalid);
    }
}

// Vision is AM and only AM; the width follows the band.
void RigctlSession::SetMode(const std::vector<std::string_view>& args) {
    if (args.empty() || args.size() > 2) return Report(-rig::kInvalid);
    if (args[0] == "?") {
        output_ += "AM\n";
    } else if (args[0] == "AM") {
        Report(rig::kOk);
    } else {
        Report(-rig::kNotAvailable);
    }
}

void RigctlSession::SetVfo(const std::vector<std::string_view>& args) {
    if (args.size() != 1) return Report(-rig::kInvalid);
    if (args[0] == "?") {
        output_ += "VFOA\n";
    } else if (args[0] == "VFOA" || args[0] == "currVFO") {
        Report(rig::kOk);
    } else {
        Report(-rig::kNotAvailable);
    }
}

void RigctlSession::RastelCommand(std::string_view command, const std::vector<std::string_view>& args) {
    using Button = RemoteTarget::StepButton;
    const TuningState& s = target_.State();
    const std::string_view arg = args.size() == 1 ? args[0] : std::string_view();
    if (command == "rastel_status") {
        if (!args.empty()) return Report(-rig::kInvalid);
        const int line = s.ShownChannel;
        const bool known = line > 0 && line <= s.ChannelCount;
        output_ += "frequency=" + std::to_string(std::llround(s.LastFreq * 1e6)) + "\n";
        output_ += "band=" + std::to_string(s.Band) + "\n";
        output_ += "lock=" + std::to_string(IsLocked(s.Status) ? 1 : 0) + "\n";
        output_ += "afc=" + std::to_string(AfcLevel(s.Status)) + "\n";
        output_ += "channel=" + std::string(known ? ChannelName(s.Channels[line].Name) : "") + "\n";
    } else if (command == "rastel_band") {
        const std::optional<int> band = ParseSmallInt(arg);
        if (!band || *band < 1 || *band > 3) return Report(-rig::kInvalid);
        Report(target_.ChooseBand(*band));
    } else if (command == "rastel_step") {
        static constexpr std::pair<std::string_view, Button> kButtons[] = {
            {"up", Button::Up}, {"down", Button::Down}, {"up2", Button::Up2}, {"down2", Button::Down2}};
        for (const auto& [name, button] : kButtons) {
            if (arg == name) return Report(target_.Step(button));
        }
        Report(-rig::kInvalid);
    } else if (command == "rastel_precision") {
        const std::optional<int> index = ParseSmallInt(arg);
        if (!index || *index < 0 || *index >= static_cast<int>(kTuningSteps.size())) return Report(-rig::kInvalid);
        Report(target_.ChoosePrecision(*index));
    } else if (command == "rastel_channel") {
        if (arg.empty()) return Report(-rig::kInvalid);
        for (std::int32_t line = 1; line <= s.ChannelCount; ++line) {
            if (SameLetters(ChannelName(s.Channels[line].Name), arg)) return Report(target_.PickChannel(line));
        }
        Report(-rig::kInvalid);
    } else if (command == "rastel_scan") {
        if (arg != "up" && arg != "down") return Report(-rig::kInvalid);
        const RemoteTarget::Outcome outcome = target_.Search(arg == "up" ? +1 : -1);
        if (outcome == RemoteTarget::Outcome::Rejected) return Report(outcome);
        AnswerFrequency();
    } else if (command == "rastel_stop") {
        if (!args.empty()) return Report(-rig::kInvalid);
        target_.Stop();
        Report(rig::kOk);
    } else {
        Report(-rig::kNotAvailable);
    }
}

}  // namespace rastel
