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
// The picture's lines follow the tuner's when a picture is had.
void PrintStatus(const Invocation& in, std::optional<std::uint8_t> read, const PictureShot* picture) {
    if (in.quiet) return;
    if (!read) {
        if (in.json) PrintJson(QJsonObject{{"error", "the status could not be read"}});
        return;
    }
    const std::uint8_t status = *read;
    const bool locked = IsLocked(status);
    if (in.json) {
        QJsonObject object{{"lock", locked}, {"afc", AfcLevel(status)}, {"status", status}};
        if (picture) AddPicture(object, *picture);
        PrintJson(object);
    } else {
        Print(std::string("lock: ") + (locked ? "yes" : "no") + "\nafc: " + std::to_string(AfcLevel(status)) +
             "\nstatus: 0x" + ByteToHex(status) + "\n" + (picture ? PictureLines(*picture) : std::string()));
    }
}

// What a watch compares: a change of class or flag is a change, a new
// frame of the same is not.
struct Shown {
    std::optional<std::uint8_t> read;
    std::optional<PictureClass> kind;
    DecoderStatus decoder;
    bool operator==(const Shown& o) const {
        return read == o.read && kind == o.kind && decoder.known == o.decoder.known && decoder.signal == o.decoder.signal &&
               decoder.horizontalLock == o.decoder.horizontalLock && decoder.colour == o.decoder.colour;
    }
};

int Run(const Invocation& in) {
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    Station& station = opened->station();
    // Where a picture is to be had, its class and flags come with the
    // status; without it (said once) the status comes alone.
    std::string why;
    SharedShot picture;
    std::unique_ptr<PictureLease> lease = station.PictureConfigured() ? station.LeasePicture(nullptr, why) : nullptr;
    if (lease && !lease->WaitFor(1, std::chrono::seconds(5), picture)) {
        const std::string lost = lease->Lost();
        Say(Severity::Warning, "no picture: " + (lost.empty() ? std::string("no frame came from the picture device") : lost));
        lease.reset();
    }
    bool withPicture = lease != nullptr;
    std::optional<Shown> shown;  // nothing yet; then a status, or a failed read
    for (;;) {
        Shown now;
        now.read = station.ReadStatus();
        if (withPicture) {
            lease->Latest(picture);
            if (const std::string lost = lease->Lost(); !lost.empty()) {
                Say(Severity::Warning, "no picture: " + lost);
                lease.reset();
                withPicture = false;
            }
        }
        if (withPicture) {
            now.kind = picture->quality.kind;
            now.decoder = picture->decoder;
        }
        if (!shown || !(*shown == now)) {
            PrintStatus(in, now.read, withPicture ? picture.get() : nullptr);
            shown = now;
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
                             "lock, AFC level and status byte; the picture's class and flags where there is one",
                             {{"watch", "", "go on reading, and print each change"},
                              {"interval", "MS", "between two reads when watching (default 100)"}},
                             TakesNoWords,
                             Run};

}  // namespace rastel::cli
