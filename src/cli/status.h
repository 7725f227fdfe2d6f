#pragma once
// status: its options and what its check makes of them.
#include <chrono>

#include "cli/cli.h"

namespace rastel::cli {

// status --radio: the radio's signal and its RDS.
struct RadioStatusTask final : Task {
    std::optional<double> fromMHz;  // --from: where an earlier command left it
    std::chrono::milliseconds rdsWait{3000};  // --rds-wait
    bool watch = false;
    int intervalMs = 100;
    int Run(const Invocation& in) const override;
};

struct StatusTask final : Task {
    bool watch = false;    // --watch
    int intervalMs = 100;  // --interval, between two reads when watching
    int Run(const Invocation& in) const override;
};

}  // namespace rastel::cli
