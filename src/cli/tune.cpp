// tune: to a frequency or a channel, as the channel list or the scroll bar.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "cli/cli.h"
#include "common/format_freq.h"
#include "tuning/channel_table.h"

namespace rastel::cli {

namespace {

// "175.25", "175.25MHz", "175.25 mhz": a frequency in MHz.
std::optional<double> Megahertz(std::string text) {
    if (text.size() > 3) {
        std::string unit = text.substr(text.size() - 3);
        for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (unit == "mhz") text.erase(text.size() - 3);
        while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    return Number(text);
}

}  // namespace

// A word is a frequency in MHz when it is a number, and a channel's name
// otherwise; --channel takes it as a name whatever it is ("--channel 21").
// A number that is also a channel's name is taken as MHz, and says so.
bool CheckTuneWord(Invocation& in, const std::string& what, std::string& why) {
    TuningState table;
    BuildChannelTable(table);
    const int line = ChannelLineByName(table, what);
    if (in.channel) {
        if (!line) return why = "no such channel: " + what + " (rastelctl channels lists them)", false;
        in.tuneLine = line;
        return true;
    }
    in.tuneMHz = Megahertz(what);
    if (!in.tuneMHz) {
        if (line) {
            in.tuneLine = line;
            return true;
        }
        std::string pointed = what;
        std::replace(pointed.begin(), pointed.end(), ',', '.');
        if (pointed != what && Megahertz(pointed)) {
            return why = what + ": write the decimal point as a point (" + pointed + ")", false;
        }
        return why = "no such channel: " + what + " (rastelctl channels lists them)", false;
    }
    const std::string channelHint =
        line ? "; --channel " + what + " tunes channel " + what + " (" + FormatFreq(table.Channels[line].Freq) + " MHz)" : "";
    if (!InTunerRange(*in.tuneMHz)) {
        if (InTunerRange(*in.tuneMHz / 1e6)) {
            return why = what + " looks like Hz: tune takes MHz (" + FormatFreq(*in.tuneMHz / 1e6) + ")", false;
        }
        return why = what + " MHz is outside the tuner's range, 48.25 to 855.25 MHz" + channelHint, false;
    }
    if (line) in.note = what + " taken as " + FormatFreq(*in.tuneMHz) + " MHz" + channelHint;
    return true;
}

void TuneAsAsked(const Invocation& in, Station& station) {
    if (!in.note.empty() && !in.quiet) Say(Severity::Notice, in.note);
    const TuningState& s = station.State();
    const double target = in.tuneLine ? s.Channels[in.tuneLine].Freq : *in.tuneMHz;
    // Without --from the tuner's frequency is unknown: one message, divider first.
    station.AssumeTuned(in.fromMHz.value_or(target), in.fromMHz.value_or(-1.0));
    if (in.tuneLine) {
        station.PickChannel(in.tuneLine);
    } else {
        station.TuneTo(target);
    }
}

namespace {

bool Check(Invocation& in, std::string& why) {
    if (in.words.size() != 1) return why = "tune takes one frequency or channel", false;
    return CheckTuneWord(in, in.words[0], why);
}

int Run(const Invocation& in) {
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    TuneAsAsked(in, opened->station());
    PrintTuned(in, opened->station().State());
    return opened->Finish();
}

}  // namespace

extern const Command kTune{"tune",
                           "FREQ|CHANNEL [--channel] [--from F]",
                           "tune to MHz (175.25) or a channel (E5, R6, SE7)",
                           {kChannelOption, kFromOption},
                           Check,
                           Run};

}  // namespace rastel::cli
