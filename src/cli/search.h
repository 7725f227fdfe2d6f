#pragma once
// search: its options and what its check makes of them.
#include "cli/cli.h"

namespace rastel::cli {

// search --radio: up or down from fromMHz to the next station.
struct RadioSearchTask final : Task {
    double fromMHz = 0;
    bool up = true;
    int Run(const Invocation& in) const override;
};

struct SearchTask final : Task {
    double fromMHz = 0;  // --from, which it needs
    int direction = 0;   // +1 up, -1 down
    int Run(const Invocation& in) const override;
};

}  // namespace rastel::cli
