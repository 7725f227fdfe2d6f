#pragma once
// status: its options and what its check makes of them.
#include "cli/cli.h"

namespace rastel::cli {

struct StatusTask final : Task {
    bool watch = false;    // --watch
    int intervalMs = 100;  // --interval, between two reads when watching
    int Run(const Invocation& in) const override;
};

}  // namespace rastel::cli
