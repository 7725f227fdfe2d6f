#pragma once
// step: its options and what its check makes of them.
#include "cli/cli.h"

namespace rastel::cli {

// step --radio: steps of 50 kHz from fromMHz.
struct RadioStepTask final : Task {
    double fromMHz = 0;
    int steps = 0;
    int Run(const Invocation& in) const override;
};

struct StepTask final : Task {
    double fromMHz = 0;  // --from, which it needs
    StepButton button = StepButton::Up;
    int Run(const Invocation& in) const override;
};

}  // namespace rastel::cli
