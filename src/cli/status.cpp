// status: lock, AFC level and status byte, once or as they change.
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "cli/status.h"
#include "cli/radio.h"
#include "common/sys.h"
#include "tuner/tuner.h"

namespace rastel::cli {

namespace {

// A read that failed has no status to show: its message is on stderr already,
// and JSON says "error" in place of the fields.
// The picture's lines follow the tuner's when a picture is had.
void PrintStatus(const Invocation& in, std::optional<std::uint8_t> read, StationSound sound, const PictureShot* picture,
                 const PictureAspect& aspect) {
    // Quiet silences every form of output, the JSON error object included.
    if (in.quiet) return;
    // A failed read prints nothing as text. In JSON it still yields one object, so a reader of the
    // stream sees that the read failed.
    if (!read) {
        if (in.json) PrintJson(QJsonObject{{"error", "the status could not be read"}});
        return;
    }
    const std::uint8_t status = *read;
    const bool locked = IsLocked(status);
    if (in.json) {
        // The status byte goes into JSON as a plain number and into the text as two hex digits
        // after 0x.
        QJsonObject object{{"lock", locked}, {"afc", AfcLevel(status)}, {"status", status}, {"sound", SoundName(sound)}};
        if (picture) AddPicture(object, *picture, aspect);
        PrintJson(object);
    } else {
        Print(std::string("lock: ") + (locked ? "yes" : "no") + "\nafc: " + std::to_string(AfcLevel(status)) +
             "\nstatus: 0x" + ByteToHex(status) + "\nsound: " + SoundName(sound) + "\n" + (picture ? PictureLines(*picture, aspect) : std::string()));
    }
}

// What a watch compares: a change of class or flag is a change, a new
// frame of the same is not.
struct Shown {
    std::optional<std::uint8_t> read;
    StationSound sound = StationSound::Unknown;
    std::optional<PictureClass> kind;
    DecoderStatus decoder;
    PictureAspect aspect;
    // Of the decoder's status only known, signal, horizontalLock and colour take part. Any other
    // member of DecoderStatus can change without a new print.
    bool operator==(const Shown& o) const {
        return read == o.read && sound == o.sound && kind == o.kind && aspect == o.aspect && decoder.known == o.decoder.known && decoder.signal == o.decoder.signal &&
               decoder.horizontalLock == o.decoder.horizontalLock && decoder.colour == o.decoder.colour;
    }
};

}  // namespace

int StatusTask::Run(const Invocation& in) const {
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    Station& station = opened->station();
    // Where a picture is to be had, its class and flags come with the
    // status; without it (said once) the status comes alone.
    std::string why;
    SharedShot picture;
    // Without a configured picture no lease is asked for, and the status runs alone from the
    // start.
    std::unique_ptr<PictureLease> lease = station.PictureConfigured() ? station.LeasePicture(nullptr, why) : nullptr;
    // Frame 1 is awaited for up to 5 s. If it does not come, the warning is given here once and
    // the lease is dropped, so the loop below runs without a picture.
    if (lease && !lease->WaitFor(1, std::chrono::seconds(5), picture)) {
        const std::string lost = lease->Lost();
        Say(Severity::Warning, "no picture: " + (lost.empty() ? std::string("no frame came from the picture device") : lost));
        lease.reset();
    }
    // This is reached only with a lease that delivered a first frame, so picture is set when
    // AwaitSignalling gets it.
    if (lease) Station::AwaitSignalling(*lease, picture);
    // Once false, withPicture never turns true again: a picture that was lost is not asked for
    // anew while watching.
    bool withPicture = lease != nullptr;
    std::optional<Shown> shown;  // nothing yet; then a status, or a failed read
    for (;;) {
        Shown now;
        // A failed read leaves read empty. Two failures in a row compare equal, so a run of
        // failures prints only once.
        now.read = station.ReadStatus();
        now.sound = station.SoundNow();
        if (withPicture) {
            lease->Latest(picture);
            if (const std::string lost = lease->Lost(); !lost.empty()) {
                Say(Severity::Warning, "no picture: " + lost);
                lease.reset();
                withPicture = false;
            }
        }
        // Without a picture, kind, decoder and aspect keep their defaults. Losing the picture
        // therefore changes Shown, and one more print follows without the picture's lines.
        if (withPicture) {
            now.kind = picture->quality.kind;
            now.decoder = picture->decoder;
            now.aspect = station.AspectOf(*picture);
        }
        if (!shown || !(*shown == now)) {
            PrintStatus(in, now.read, now.sound, withPicture ? picture.get() : nullptr, now.aspect);
            shown = now;
        }
        // Without --watch there is exactly one print, then Finish.
        if (!watch) return opened->Finish();
        // The wait is cut into 10 ms slices so an interrupt ends it within about 10 ms. The last
        // slice is shortened, for example 25 ms sleeps 10, 10, then 5.
        for (int waited = 0; waited < intervalMs && !interrupted; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, intervalMs - waited)));
        }
        // An interrupt ends with InterruptedExit, not Finish.
        if (interrupted) return InterruptedExit();
    }
}

// The radio's lines once the name is whole or the wait is over; watching,
// again at each change of signal, stereo or what RDS gave.
int RadioStatusTask::Run(const Invocation& in) const {
    int exitCode = kDone;
    auto opened = OpenRadio(in, fromMHz, exitCode);
    if (!opened) return exitCode;
    Station& station = opened->station();
    // Only this first RDS read waits up to rdsWait. Later reads in a watch pass zero and take what
    // has come so far.
    std::optional<RdsState> rds = station.RadioRds(rdsWait);
    struct Shown {
        std::optional<RadioSignal> signal;
        std::optional<RdsState> rds;
        bool operator==(const Shown& o) const {
            // Two signals are the same when both are missing, or when both agree in Percent and
            // Stereo. Other members of RadioSignal do not count.
            const bool sameSignal = signal.has_value() == o.signal.has_value() &&
                                    (!signal || (signal->Percent == o.signal->Percent && signal->Stereo == o.signal->Stereo));
            const bool sameRds = rds.has_value() == o.rds.has_value() && (!rds || SameTrust(*rds, *o.rds));
            return sameSignal && sameRds;
        }
    };
    std::optional<Shown> shown;
    // failed is sticky: a single failed signal read at any point of a watch makes the outcome
    // Failed, even when later reads succeed.
    bool failed = false;
    for (;;) {
        Shown now{station.RadioSignalNow(), rds};
        failed = failed || !now.signal;
        if (!shown || !(*shown == now)) {
            PrintRadio(in, station, now.signal, &now.rds);
            shown = now;
        }
        // The loop is left with break, not return, so RadioFinish runs on an interrupt as well.
        if (!watch || interrupted) break;
        for (int waited = 0; waited < intervalMs && !interrupted; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, intervalMs - waited)));
        }
        if (interrupted) break;
        rds = station.RadioRds(std::chrono::milliseconds(0));
    }
    return RadioFinish(*opened, failed ? RemoteTarget::Outcome::Failed : RemoteTarget::Outcome::Done);
}

namespace {

bool ReadWatch(const GivenOptions& given, bool& watch, int& intervalMs, std::string& why) {
    watch = given.Has("watch");
    if (const auto ms = given.Value("interval")) {
        const auto n = Number(*ms);
        // Only whole numbers from 1 to 60000 pass: 0, 1.5 and 60001 are all refused. Without the
        // option intervalMs keeps its default of 100.
        if (!n || *n < 1 || *n > 60000 || *n != std::floor(*n)) return why = "--interval takes 1 to 60000 ms", false;
        // An interval without --watch is an error rather than ignored.
        if (!watch) return why = "--interval goes with --watch: without it status reads once", false;
        intervalMs = static_cast<int>(*n);
    }
    return true;
}

std::unique_ptr<Task> CheckRadio(const Invocation& in, const GivenOptions& given, std::string& why) {
    auto task = std::make_unique<RadioStatusTask>();
    // The checks run in this order, so the first wrong option found is the one reported.
    if (!ReadWatch(given, task->watch, task->intervalMs, why)) return nullptr;
    if (!ReadRadioFrom(in, given, task->fromMHz, why)) return nullptr;
    if (!ReadRdsWait(given, task->rdsWait, why)) return nullptr;
    if (!TakesNoWords(in, why)) return nullptr;
    return task;
}

std::unique_ptr<Task> Check(const Invocation& in, const GivenOptions& given, std::string& why) {
    // With --radio the radio's own check takes over entirely, and none of the television checks
    // below run.
    if (given.Has("radio")) return CheckRadio(in, given, why);
    auto task = std::make_unique<StatusTask>();
    if (!ReadWatch(given, task->watch, task->intervalMs, why)) return nullptr;
    // Television's status refuses --from and --rds-wait, both of which belong to --radio.
    if (given.Has("from")) return why = "--from goes with status --radio: television's status needs no frequency", nullptr;
    if (!RdsWaitNeedsRadio(given, why)) return nullptr;
    if (!TakesNoWords(in, why)) return nullptr;
    return task;
}

}  // namespace

// The usage line nests --interval under --watch, and --from and --rds-wait under --radio, as
// ReadWatch, CheckRadio and Check enforce.
extern const Command kStatus{"status",
                             "[--watch [--interval MS]] [--radio [--from MHZ] [--rds-wait SECONDS]]",
                             "lock, AFC level, status byte and the station's sound; the picture's class, flags and signalled aspect where there is one; "
                             "--radio: the FM radio's signal, stereo and RDS",
                             {{"watch", "", "go on reading, and print each change"},
                              {"interval", "MS", "between two reads when watching (default 100)"},
                              kRadioOption,
                              {"from", "MHZ", "with --radio, where an earlier command left the radio: its frequency"},
                              kRdsWaitOption},
                             Check};

}  // namespace rastel::cli
