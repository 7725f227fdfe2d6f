#pragma once
// snapshot: its options and what its check makes of them.
#include "cli/tune.h"

namespace rastel::cli {

struct SnapshotTask final : Task {
    std::string output;             // -o
    int settleFrames = 0;           // --frames, or the default: frames to wait for
    bool channel = false;           // --channel
    std::optional<double> fromMHz;  // --from
    std::optional<TuneWord> word;   // tuned to first, when given
    int Run(const Invocation& in) const override;
};

}  // namespace rastel::cli
