// probe: where the tuner answers.
#include <QJsonObject>
#include <cstdio>

#include "cli/cli.h"
#include "common/sys.h"

namespace rastel::cli {

namespace {

struct ProbeTask final : Task {
    int Run(const Invocation& in) const override;
};

int ProbeTask::Run(const Invocation& in) const {
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    if (!in.quiet) {
        const std::string address = "0x" + ByteToHex(opened->station().DevicePort());
        if (in.json) {
            PrintJson(QJsonObject{{"address", QString::fromStdString(address)}});
        } else {
            Print(address + "\n");
        }
    }
    return kDone;
}

std::unique_ptr<Task> Check(const Invocation& in, const GivenOptions&, std::string& why) {
    if (!TakesNoWords(in, why)) return nullptr;
    return std::make_unique<ProbeTask>();
}

}  // namespace

extern const Command kProbe{"probe", "", "find the tuner; prints its address (0xC0)", {}, Check};

}  // namespace rastel::cli
