// step: the step buttons, from a known frequency (the tuner's cannot be read
// back).
#include "cli/step.h"
#include "cli/radio.h"

namespace rastel::cli {

int StepTask::Run(const Invocation& in) const {
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    // The tuner's frequency cannot be read back, so the station is told it already stands at
    // fromMHz. Step then moves from there, and the new state is printed.
    opened->station().AssumeTuned(fromMHz, fromMHz);
    opened->station().Step(button);
    PrintTuned(in, opened->station().State());
    return opened->Finish();
}

int RadioStepTask::Run(const Invocation& in) const {
    int exitCode = kDone;
    auto opened = OpenRadio(in, fromMHz, exitCode);
    if (!opened) return exitCode;
    Station& station = opened->station();
    // steps counts the radio's 50 kHz steps, signed: -20 is 1 MHz down.
    RemoteTarget::Outcome outcome = station.RadioStep(steps);
    std::optional<RadioSignal> signal;
    // A step that reports Done but is followed by a signal read that fails still counts as Failed.
    // When the step itself did not succeed, the signal is never read and PrintRadio gets an empty
    // one.
    if (outcome == RemoteTarget::Outcome::Done && !(signal = station.RadioSignalNow())) outcome = RemoteTarget::Outcome::Failed;
    PrintRadio(in, station, signal);
    return RadioFinish(*opened, outcome);
}

namespace {

// The radio's steps: one of its 50 kHz, or 1 MHz (20 of them) for the
// double buttons, as a dial's coarse turn.
std::unique_ptr<Task> CheckRadio(const Invocation& in, const GivenOptions& given, std::string& why) {
    std::optional<double> from;
    if (!ReadRadioFrom(in, given, from, why)) return nullptr;
    // Exactly one word is taken; none, or more than one, is the same as an unknown word.
    const auto button = in.words.size() == 1 ? StepButtonNamed(in.words[0]) : std::nullopt;
    if (!button) return why = "step --radio takes up, down, up2 or down2", nullptr;
    // The word is checked before --from, so a wrong button is reported even when --from is missing
    // too.
    if (!from) return why = "step --radio needs --from MHZ: the radio's frequency cannot be read back", nullptr;
    auto task = std::make_unique<RadioStepTask>();
    task->fromMHz = *from;
    // For example, up2 from 100.0 MHz is 20 × 50 kHz, arriving at 101.0 MHz.
    switch (*button) {
        case StepButton::Down2: task->steps = -20; break;
        case StepButton::Down: task->steps = -1; break;
        case StepButton::Up: task->steps = +1; break;
        case StepButton::Up2: task->steps = +20; break;
    }
    return task;
}

std::unique_ptr<Task> Check(const Invocation& in, const GivenOptions& given, std::string& why) {
    if (given.Has("radio")) return CheckRadio(in, given, why);
    std::optional<double> from;
    if (!ReadFrom(in, given, from, why)) return nullptr;
    const auto button = in.words.size() == 1 ? StepButtonNamed(in.words[0]) : std::nullopt;
    if (!button) return why = "step takes up, down, up2 or down2", nullptr;
    // --from is required, not optional, because the tuner's frequency cannot be read back.
    if (!from) return why = "step needs --from FREQ: the tuner's frequency cannot be read back", nullptr;
    auto task = std::make_unique<StepTask>();
    task->fromMHz = *from;
    task->button = *button;
    return task;
}

}  // namespace

extern const Command kStep{"step",
                           "up|down|up2|down2 --from FREQ [--radio]",
                           "the four step buttons, from FREQ; --radio: 50 kHz (up, down) or 1 MHz (up2, down2)",
                           {kNeededFromOption, kRadioOption},
                           Check};

}  // namespace rastel::cli
