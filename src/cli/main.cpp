// rastelctl: the tuner from a terminal and from scripts, with no display.
// The same station as the window, so every byte on the bus is what the window
// would send. main only picks the command; each has a file of its own.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
    const rastel::cli::Parsed parsed = rastel::cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    int status = rastel::cli::kDone;
    switch (parsed.action) {
        case rastel::cli::Parsed::Action::Help:
        case rastel::cli::Parsed::Action::Version: rastel::cli::Print(parsed.text); break;
        case rastel::cli::Parsed::Action::Usage: return rastel::cli::Usage(parsed.text);
        case rastel::cli::Parsed::Action::Run: status = parsed.task->Run(parsed.invocation); break;
    }
    // Output that was lost is a failure whatever the command did ("channels > /dev/full").
    std::string why;
    if (!rastel::cli::OutputWritten(why)) {
        rastel::cli::Say(rastel::Severity::Error, why);
        if (status == rastel::cli::kDone) status = rastel::cli::kTransferFailed;
    }
    return status;
}
