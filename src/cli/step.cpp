// step: the step buttons, from a known frequency (the tuner's cannot be read
// back).
#include "cli/step.h"

namespace rastel::cli {

int StepTask::Run(const Invocation& in) const {
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    opened->station().AssumeTuned(fromMHz, fromMHz);
    opened->station().Step(button);
    PrintTuned(in, opened->station().State());
    return opened->Finish();
}

namespace {

std::unique_ptr<Task> Check(const Invocation& in, const GivenOptions& given, std::string& why) {
    std::optional<double> from;
    if (!ReadFrom(in, given, from, why)) return nullptr;
    const auto button = in.words.size() == 1 ? StepButtonNamed(in.words[0]) : std::nullopt;
    if (!button) return why = "step takes up, down, up2 or down2", nullptr;
    if (!from) return why = "step needs --from FREQ: the tuner's frequency cannot be read back", nullptr;
    auto task = std::make_unique<StepTask>();
    task->fromMHz = *from;
    task->button = *button;
    return task;
}

}  // namespace

extern const Command kStep{"step", "up|down|up2|down2 --from FREQ", "the four step buttons, from FREQ", {kNeededFromOption}, Check};

}  // namespace rastel::cli
