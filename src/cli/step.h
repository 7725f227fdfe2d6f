#pragma once
// step: its options and what its check makes of them.
#include "cli/cli.h"

namespace rastel::cli {

struct StepTask final : Task {
    double fromMHz = 0;  // --from, which it needs
    StepButton button = StepButton::Up;
    int Run(const Invocation& in) const override;
};

}  // namespace rastel::cli
