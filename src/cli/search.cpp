// search: the station search, from a known frequency (the tuner's cannot be
// read back).
#include "cli/search.h"
#include "cli/radio.h"

#include "common/format_freq.h"
#include "tuner/tuner.h"

namespace rastel::cli {

// The tuner's frequency cannot be read back, so the station is told it stands at fromMHz before
// the search starts. Where the search ended is printed in every case, even when nothing was found.
int SearchTask::Run(const Invocation& in) const {
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    opened->station().AssumeTuned(fromMHz, fromMHz);
    const RemoteTarget::Outcome outcome = opened->station().Search(direction);
    const TuningState& s = opened->station().State();
    PrintTuned(in, s);
    // A Done outcome without lock means the search reached the band's end. This gets its own exit
    // code; every other outcome goes through Finish.
    if (outcome == RemoteTarget::Outcome::Done && !IsLocked(s.Status)) {
        // It ran to the band's end: nothing there, which a script must tell from a station.
        Say(Severity::Notice, std::string("no station ") + (direction > 0 ? "up" : "down") + " from " + FormatFreq(fromMHz) +
                                  " MHz in band " + std::to_string(s.Band) + " (" + FormatFreq(s.LowFreq) + " to " +
                                  FormatFreq(s.HighFreq) + " MHz)");
        return kNothingFound;
    }
    return opened->Finish();
}

// The signal is taken from the station found. If nothing was found, it is read now when the search
// finished or was stopped, and a failed read turns the outcome into Failed.
int RadioSearchTask::Run(const Invocation& in) const {
    int exitCode = kDone;
    auto opened = OpenRadio(in, fromMHz, exitCode);
    if (!opened) return exitCode;
    Station& station = opened->station();
    std::optional<RadioStation> found;
    RemoteTarget::Outcome outcome = station.RadioSearch(up, found);
    std::optional<RadioSignal> signal;
    if (found) {
        signal = found->Signal;
    } else if (outcome == RemoteTarget::Outcome::Done || outcome == RemoteTarget::Outcome::Stopped) {
        if (!(signal = station.RadioSignalNow())) outcome = RemoteTarget::Outcome::Failed;
    }
    PrintRadio(in, station, signal);
    // Done with nothing found means the search ran to the band's end and came back. This is
    // reported as kNothingFound instead of going through RadioFinish.
    if (outcome == RemoteTarget::Outcome::Done && !found) {
        // It ran to the band's end and went back: nothing there, which a
        // script must tell from a station.
        Say(Severity::Notice, std::string("no station ") + (up ? "up" : "down") + " from " + FormatFreq(fromMHz) +
                                  " MHz on the radio's band, " + RadioBandText(in));
        return kNothingFound;
    }
    return RadioFinish(*opened, outcome);
}

namespace {

// --from is read before the direction word, so a bad frequency is reported before a missing up or
// down. A missing --from is reported last.
std::unique_ptr<Task> CheckRadio(const Invocation& in, const GivenOptions& given, std::string& why) {
    std::optional<double> from;
    if (!ReadRadioFrom(in, given, from, why)) return nullptr;
    if (in.words.size() != 1 || (in.words[0] != "up" && in.words[0] != "down")) return why = "search --radio takes up or down", nullptr;
    if (!from) return why = "search --radio needs --from MHZ: the radio's frequency cannot be read back", nullptr;
    auto task = std::make_unique<RadioSearchTask>();
    task->fromMHz = *from;
    task->up = in.words[0] == "up";
    return task;
}

std::unique_ptr<Task> Check(const Invocation& in, const GivenOptions& given, std::string& why) {
    // With --radio the radio's own check takes over entirely, and television's range is not
    // consulted.
    if (given.Has("radio")) return CheckRadio(in, given, why);
    std::optional<double> from;
    if (!ReadFrom(in, given, from, why)) return nullptr;
    if (in.words.size() != 1 || (in.words[0] != "up" && in.words[0] != "down")) return why = "search takes up or down", nullptr;
    if (!from) return why = "search needs --from FREQ: the tuner's frequency cannot be read back", nullptr;
    auto task = std::make_unique<SearchTask>();
    task->fromMHz = *from;
    // up becomes +1 and down becomes -1, the two values SearchTask's direction takes.
    task->direction = in.words[0] == "up" ? +1 : -1;
    return task;
}

}  // namespace

// kNeededFromOption lists --from because both searches refuse to run without it.
extern const Command kSearch{"search",
                             "up|down --from FREQ [--radio]",
                             "the station search; prints where it settled; --radio: the FM radio's",
                             {kNeededFromOption, kRadioOption},
                             Check};

}  // namespace rastel::cli
