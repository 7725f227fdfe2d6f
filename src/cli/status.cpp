// status: lock, AFC level and status byte, once or as they change.
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <thread>

#include "cli/cli.h"
#include "common/sys.h"
#include "tuner/tuner.h"

namespace rastel::cli {

namespace {

// A read that failed has no status to show: its message is on stderr already,
// and JSON says "error" in place of the fields.
void Print(const Invocation& in, std::optional<std::uint8_t> read) {
    if (in.quiet) return;
    if (!read) {
        if (in.json) PrintJson(QJsonObject{{"error", "the status could not be read"}});
        return;
    }
    const std::uint8_t status = *read;
    const bool locked = IsLocked(status);
    if (in.json) {
        PrintJson(QJsonObject{{"lock", locked}, {"afc", AfcLevel(status)}, {"status", status}});
    } else {
        Emit(std::string("lock: ") + (locked ? "yes" : "no") + "\nafc: " + std::to_string(AfcLevel(status)) +
             "\nstatus: 0x" + ByteToHex(status) + "\n");
    }
}

int Run(const Invocation& in) {
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    TuningCore& core = opened->core();
    std::optional<std::optional<std::uint8_t>> shown;  // nothing yet; then a status, or a failed read
    for (;;) {
        const unsigned failedBefore = opened->station().FailedTransfers();
        const std::uint8_t byte = core.ReadStatus();
        const std::optional<std::uint8_t> read =
            opened->station().FailedTransfers() == failedBefore ? std::optional<std::uint8_t>(byte) : std::nullopt;
        if (!shown || *shown != read) {
            Print(in, read);
            shown = read;
        }
        if (!in.watch) return opened->Finish();
        for (int waited = 0; waited < in.intervalMs && !interrupted; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, in.intervalMs - waited)));
        }
        if (interrupted) return InterruptedExit();
    }
}

}  // namespace

extern const Command kStatus{"status",
                             "[--watch [--interval MS]]",
                             "lock, AFC level and status byte",
                             {{"watch", "", "go on reading, and print each change"},
                              {"interval", "MS", "between two reads when watching (default 100)"}},
                             TakesNoWords,
                             Run};

}  // namespace rastel::cli
