// rastelctl: the tuner from a terminal and from scripts, with no display.
// The same station as the window, so every byte on the bus is what the window
// would send. main only picks the command; each has a file of its own.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
    const rastel::cli::Parsed parsed = rastel::cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.action) {
        case rastel::cli::Parsed::Action::Help:
        case rastel::cli::Parsed::Action::Version:
            return std::fputs(parsed.text.c_str(), stdout) < 0 ? rastel::cli::kTransferFailed : rastel::cli::kDone;
        case rastel::cli::Parsed::Action::Usage: return rastel::cli::Usage(parsed.text);
        case rastel::cli::Parsed::Action::Run: break;
    }
    return parsed.invocation.command->run(parsed.invocation);
}
