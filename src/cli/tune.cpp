// tune: to a frequency or a channel, as the channel list or the scroll bar.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "cli/tune.h"
#include "cli/radio.h"
#include "common/format_freq.h"
#include "tuning/channel_table.h"

namespace rastel::cli {

namespace {

}  // namespace

// A word is a frequency in MHz when it is a number, and a channel's name
// otherwise; --channel takes it as a name whatever it is ("--channel 21").
// A number that is also a channel's name is taken as MHz, and says so.
bool CheckTuneWord(const Invocation& in, const std::string& what, bool channel, TuneWord& into, std::string& why) {
    const TuningState& table = TunerTables(in);
    const int line = ChannelLineByName(table, what);
    if (in.tunerUnknown && !line && !Megahertz(what)) return true;  // the opening says what is wrong with the tuner
    if (channel) {
        if (!line) return why = "no such channel: " + what + " (rastelctl channels lists them)", false;
        into.line = line;
        return true;
    }
    into.mhz = Megahertz(what);
    if (!into.mhz) {
        if (line) {
            into.line = line;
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
    if (!InTunerRange(in, *into.mhz)) {
        if (InTunerRange(in, *into.mhz / 1e6)) {
            return why = what + " looks like Hz: tune takes MHz (" + FormatFreq(*into.mhz / 1e6) + ")", false;
        }
        return why = what + " MHz is outside the tuner's range, " + TunerRangeText(in) + channelHint, false;
    }
    if (line) into.note = what + " taken as " + FormatFreq(*into.mhz) + " MHz" + channelHint;
    return true;
}

void TuneAsAsked(const Invocation& in, const TuneWord& word, std::optional<double> fromMHz, Station& station) {
    if (!word.line && !word.mhz) return;  // a word no check could judge: nothing to tune
    if (!word.note.empty() && !in.quiet) Say(Severity::Notice, word.note);
    const TuningState& s = station.State();
    const double target = word.line ? s.Channels[word.line].Freq : *word.mhz;
    // Without --from the tuner's frequency is unknown: one message, divider first.
    station.AssumeTuned(fromMHz.value_or(target), fromMHz.value_or(-1.0));
    if (word.line) {
        station.PickChannel(word.line);
    } else {
        station.TuneTo(target);
    }
}

int TuneTask::Run(const Invocation& in) const {
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    Station& station = opened->station();
    TuneAsAsked(in, word, fromMHz, station);
    // The mode goes to the station tuned, which may lack it (said).
    const bool soundSet = !sound || station.SetSoundMode(*sound) == RemoteTarget::Outcome::Done;
    if (!sound) (void)station.SoundNow();  // [Sound] Mode= set on it, and said where it lacks it
    PrintTuned(in, station.State());
    const int exit = opened->Finish();
    return exit == kDone && !soundSet ? kSoundRefused : exit;
}

int RadioTuneTask::Run(const Invocation& in) const {
    int exitCode = kDone;
    auto opened = OpenRadio(in, std::nullopt, exitCode);
    if (!opened) return exitCode;
    Station& station = opened->station();
    RemoteTarget::Outcome outcome = station.RadioTune(mhz);
    std::optional<RadioSignal> signal;
    if (outcome == RemoteTarget::Outcome::Done && !(signal = station.RadioSignalNow())) outcome = RemoteTarget::Outcome::Failed;
    PrintRadio(in, station, signal);
    return RadioFinish(*opened, outcome);
}

namespace {

std::unique_ptr<Task> CheckRadio(const Invocation& in, const GivenOptions& given, std::string& why) {
    if (!NoTelevisionOptions(in, given, {"channel", "from", "sound"}, why)) return nullptr;
    if (in.words.size() != 1) return why = "tune --radio takes one frequency in MHz", nullptr;
    auto task = std::make_unique<RadioTuneTask>();
    if (!ReadRadioMhz(in, in.words[0], "tune --radio", task->mhz, why)) return nullptr;
    return task;
}

std::unique_ptr<Task> Check(const Invocation& in, const GivenOptions& given, std::string& why) {
    if (given.Has("radio")) return CheckRadio(in, given, why);
    auto task = std::make_unique<TuneTask>();
    if (!ReadFrom(in, given, task->fromMHz, why)) return nullptr;
    task->channel = given.Has("channel");
    if (const std::optional<std::string> sound = given.Value("sound")) {
        task->sound = SoundModeNamed(*sound);
        if (!task->sound) return why = "--sound takes " + std::string(SoundModeNames()) + ", not " + *sound, nullptr;
    }
    if (in.words.size() != 1) return why = "tune takes one frequency or channel", nullptr;
    if (!CheckTuneWord(in, in.words[0], task->channel, task->word, why)) return nullptr;
    return task;
}

}  // namespace

extern const Command kTune{"tune",
                           "FREQ|CHANNEL [--channel] [--from F] [--sound MODE] | --radio MHZ",
                           "tune to MHz (175.25) or a channel (E5, R6, SE7); --sound: the mode to hear it in; "
                           "--radio: the FM radio to MHz (95.8)",
                           {kChannelOption, kFromOption, kSoundOption, kRadioOption},
                           Check};

}  // namespace rastel::cli
