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

bool Check(Invocation& in, std::string& why) {
    if (!in.words.empty()) return why = "status takes no arguments", false;
    return true;
}

void Print(const Invocation& in, std::uint8_t status) {
    if (in.quiet) return;
    const bool locked = IsLocked(status);
    if (in.json) {
        PrintJson(QJsonObject{{"lock", locked}, {"afc", AfcLevel(status)}, {"status", status}});
    } else {
        std::printf("lock: %s\nafc: %d\nstatus: 0x%s\n", locked ? "yes" : "no", AfcLevel(status), ByteToHex(status).c_str());
        std::fflush(stdout);
    }
}

int Run(const Invocation& in) {
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    TuningCore& core = opened->core();
    std::optional<std::uint8_t> shown;
    for (;;) {
        const std::uint8_t status = core.ReadStatus();
        if (!shown || *shown != status) {
            Print(in, status);
            shown = status;
        }
        if (!in.watch) return opened->Finish();
        for (int waited = 0; waited < in.intervalMs && !interrupted; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, in.intervalMs - waited)));
        }
        if (interrupted) return kInterrupted;
    }
}

}  // namespace

extern const Command kStatus{"status",
                             "[--watch [--interval MS]]",
                             "lock, AFC level and status byte",
                             {{"watch", "", "go on reading, and print each change"},
                              {"interval", "MS", "between two reads when watching (default 100)"}},
                             Check,
                             Run};

}  // namespace rastel::cli
