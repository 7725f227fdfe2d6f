// step and search: the step buttons and the station search, from a known
// frequency (the tuner's cannot be read back).
#include <cstdio>

#include "cli/cli.h"
#include "common/format_freq.h"
#include "tuner/tuner.h"

namespace rastel::cli {

namespace {

const CommandOption kFrom{"from", "FREQ", "where the tuner stands now, MHz (needed)"};

// The check writes the chosen button straight into the Invocation, where RunStep reads it back.
bool CheckStep(Invocation& in, std::string& why) {
    const auto button = in.words.size() == 1 ? StepButtonNamed(in.words[0]) : std::nullopt;
    if (!button) return why = "step takes up, down, up2 or down2", false;
    if (!in.fromMHz) return why = "step needs --from FREQ: the tuner's frequency cannot be read back", false;
    in.button = *button;
    return true;
}

bool CheckSearch(Invocation& in, std::string& why) {
    // Exactly one word, up or down, is accepted; up2 and down2 exist only for step.
    if (in.words.size() != 1 || (in.words[0] != "up" && in.words[0] != "down")) return why = "search takes up or down", false;
    if (!in.fromMHz) return why = "search needs --from FREQ: the tuner's frequency cannot be read back", false;
    // The direction goes to Search as +1 for up and -1 for down.
    in.direction = in.words[0] == "up" ? +1 : -1;
    return true;
}

int RunStep(const Invocation& in) {
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    // The checks above guaranteed fromMHz, so the dereference holds.
    opened->station().AssumeTuned(*in.fromMHz, *in.fromMHz);
    opened->station().Step(in.button);
    PrintTuned(in, opened->station().State());
    return opened->Finish();
}

int RunSearch(const Invocation& in) {
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    opened->station().AssumeTuned(*in.fromMHz, *in.fromMHz);
    const RemoteTarget::Outcome outcome = opened->station().Search(in.direction);
    const TuningState& s = opened->station().State();
    PrintTuned(in, s);
    // A search reported Done while the tuner is not locked ran to the band's end without finding
    // anything.
    if (outcome == RemoteTarget::Outcome::Done && !IsLocked(s.Status)) {
        // It ran to the band's end: nothing there, which a script must tell from a station.
        Say(Severity::Notice, std::string("no station ") + (in.direction > 0 ? "up" : "down") + " from " +
                                   FormatFreq(*in.fromMHz) + " MHz in band " + std::to_string(s.Band) + " (" +
                                   FormatFreq(s.LowFreq) + " to " + FormatFreq(s.HighFreq) + " MHz)");
        // This exit code is returned instead of Finish's result, so Finish is not called on this
        // path.
        return kNothingFound;
    }
    return opened->Finish();
}

}  // namespace

// Each command here carries both its check and its run function.
extern const Command kStep{"step", "up|down|up2|down2 --from FREQ", "the four step buttons, from FREQ", {kFrom},
                           CheckStep, RunStep};
extern const Command kSearch{"search", "up|down --from FREQ", "the station search; prints where it settled", {kFrom},
                             CheckSearch, RunSearch};

}  // namespace rastel::cli
