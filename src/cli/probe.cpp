// probe: where the tuner answers.
#include <QJsonObject>
#include <cstdio>

#include "cli/cli.h"
#include "common/sys.h"

namespace rastel::cli {

namespace {

// Holds no state: everything it prints comes from the invocation and the opened station.
struct ProbeTask final : Task {
    int Run(const Invocation& in) const override;
};

// Reaching the output means the tuner already answered, since opening the station includes finding
// it. A failed open returns the code Open set; with --quiet nothing is printed.
int ProbeTask::Run(const Invocation& in) const {
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    if (!in.quiet) {
        const Station& station = opened->station();
        // The address is the station's DevicePort as two hex digits with a 0x prefix.
        const std::string address = "0x" + ByteToHex(station.DevicePort());
        // The FI1216 module as it always was; a kernel type named, with its
        // standard, on a line of its own.
        const TunerType* type = station.TunerTypeInUse();
        if (in.json) {
            QJsonObject object{{"address", QString::fromStdString(address)}};
            // In JSON the tuner key is always present, as null when no kernel type is in use. In
            // text, the tuner line appears only when a type is in use.
            if (type) {
                object["tuner"] = QJsonObject{{"type", type->Number},
                                              {"name", QString::fromUtf8(type->Name.data(), static_cast<qsizetype>(type->Name.size()))},
                                              {"standard", QString::fromStdString(std::string(TvStandardName(station.Standard())))}};
            } else {
                object["tuner"] = QJsonValue::Null;
            }
            PrintJson(object);
        } else {
            Print(address + "\n");
            if (type) {
                Print("tuner: " + std::to_string(type->Number) + " " + std::string(type->Name) + ", " +
                      std::string(TvStandardName(station.Standard())) + "\n");
            }
        }
    }
    return kDone;
}

std::unique_ptr<Task> Check(const Invocation& in, const GivenOptions&, std::string& why) {
    // Any word after probe is refused.
    if (!TakesNoWords(in, why)) return nullptr;
    return std::make_unique<ProbeTask>();
}

}  // namespace

extern const Command kProbe{"probe", "", "find the tuner; prints its address (0xC0) and a kernel type's name", {}, Check};

}  // namespace rastel::cli
