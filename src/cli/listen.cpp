// listen: the card's sound on the speakers, on a station or where the tuner
// stands, until Ctrl-C or for a number of seconds.
#include <chrono>
#include <cstdio>
#include <thread>

#include "cli/cli.h"
#include "cli/radio.h"
#include "cli/tune.h"
#include "common/format_freq.h"

namespace rastel::cli {

namespace {

struct ListenTask final : Task {
    bool radio = false;
    std::optional<TuneWord> word;      // television: a frequency or a channel
    std::optional<double> radioMHz;    // --radio: a frequency
    std::optional<double> fromMHz;     // --from
    std::optional<double> seconds;     // --seconds; nothing: until Ctrl-C
    int Run(const Invocation& in) const override;
};

// Seconds as C reads them: more than nothing, and no more than a day.
std::optional<double> Seconds(const std::string& text) {
    const std::optional<double> s = Number(text);
    if (!s || !(*s > 0) || *s > 86400) return std::nullopt;
    return s;
}

int ListenTask::Run(const Invocation& in) const {
    int exitCode = kDone;
    std::unique_ptr<Opened> opened = radio ? OpenRadio(in, fromMHz, exitCode) : Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    Station& station = opened->station();
    std::string why;
    // The station has said why on stderr.
    std::unique_ptr<Station::SoundLease> lease = station.LeaseSound(nullptr, why);
    if (!lease) return kNoSound;
    // The sound first, then the tune, muted as every tune is: what the
    // speakers give from the start is the station asked for, never the
    // tuner finding it.
    RemoteTarget::Outcome outcome = RemoteTarget::Outcome::Done;
    if (word || radioMHz) {
        // Until the card's sound reaches the output (a few periods): the
        // tune's mute is then the one every tune has.
        const double full = station.SoundMuted() ? 0.0 : VolumeGain(station.SoundVolume());
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
             (lease->Stats().periods == 0 || lease->Stats().gain < full) && lease->Lost().empty() && !interrupted && std::chrono::steady_clock::now() < until;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (radio && radioMHz) {
        outcome = station.RadioTune(*radioMHz);
    } else if (!radio && word) {
        TuneAsAsked(in, *word, fromMHz, station);
    }
    if (radio) {
        std::optional<RadioSignal> signal;
        if (outcome == RemoteTarget::Outcome::Done && !(signal = station.RadioSignalNow())) outcome = RemoteTarget::Outcome::Failed;
        PrintRadio(in, station, signal);
    } else if (word) {
        PrintTuned(in, station.State());
    }
    const auto start = std::chrono::steady_clock::now();
    const auto due = seconds ? start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                           std::chrono::duration<double>(*seconds))
                             : std::chrono::steady_clock::time_point::max();
    bool ended = false;
    while (!interrupted && std::chrono::steady_clock::now() < due) {
        if ((ended = station.SoundEnded())) break;  // said once, on stderr
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const SoundStats stats = lease->Stats();
    lease.reset();
    if (!in.quiet) {
        char line[160];
        std::snprintf(line, sizeof line, "delay: %s ms, worst %s ms, %llu xruns", FormatFixed(stats.delayMs, 1).c_str(),
                      FormatFixed(stats.worstMs, 1).c_str(), static_cast<unsigned long long>(stats.xruns));
        Say(Severity::Notice, line);
    }
    if (interrupted) return InterruptedExit();
    if (ended) return kNoSound;
    if (radio) return RadioFinish(*opened, outcome);
    return opened->Finish();
}

std::unique_ptr<Task> Check(const Invocation& in, const GivenOptions& given, std::string& why) {
    auto task = std::make_unique<ListenTask>();
    if (const std::optional<std::string> s = given.Value("seconds")) {
        task->seconds = Seconds(*s);
        if (!task->seconds) return why = "--seconds takes a number of seconds from above 0 to 86400, not " + *s, nullptr;
    }
    if (in.words.size() > 1) return why = "listen takes at most one frequency or channel", nullptr;
    if (given.Has("radio")) {
        task->radio = true;
        if (!NoTelevisionOptions(in, given, {"channel"}, why)) return nullptr;
        if (!ReadRadioFrom(in, given, task->fromMHz, why)) return nullptr;
        if (!in.words.empty()) {
            double mhz = 0;
            if (!ReadRadioMhz(in, in.words[0], "listen --radio", mhz, why)) return nullptr;
            task->radioMHz = mhz;
        }
        return task;
    }
    if (!ReadFrom(in, given, task->fromMHz, why)) return nullptr;
    if (!in.words.empty()) {
        TuneWord word;
        if (!CheckTuneWord(in, in.words[0], given.Has("channel"), word, why)) return nullptr;
        task->word = word;
    } else if (given.Has("channel")) {
        return why = "--channel needs a channel to tune", nullptr;
    }
    return task;
}

}  // namespace

extern const Command kListen{"listen",
                             "[FREQ|CHANNEL] [--channel] [--from FREQ] [--radio] [--seconds N]",
                             "the card's sound on the speakers ([Sound] of ativideo.ini), tuned first to FREQ or "
                             "CHANNEL if given, until Ctrl-C or for N seconds",
                             {kChannelOption, kFromOption, kRadioOption,
                              {"seconds", "N", "how long to listen, in seconds (default: until Ctrl-C)"}},
                             Check};

}  // namespace rastel::cli
