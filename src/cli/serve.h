#pragma once
// serve: its options and what its check makes of them.
#include "cli/cli.h"

namespace rastel::cli {

struct ServeTask final : Task {
    std::optional<std::string> listen;  // --listen, over Listen= of the settings
    int Run(const Invocation& in) const override;
};

}  // namespace rastel::cli
