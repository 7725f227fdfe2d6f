// probe: where the tuner answers.
#include <QJsonObject>
#include <cstdio>

#include "cli/cli.h"
#include "common/sys.h"

namespace rastel::cli {

namespace {

int Run(const Invocation& in) {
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

}  // namespace

extern const Command kProbe{"probe", "", "find the tuner; prints its address (0xC0)", {}, TakesNoWords, Run};

}  // namespace rastel::cli
