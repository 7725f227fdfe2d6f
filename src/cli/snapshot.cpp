// snapshot: the card's picture as a PNG file, tuned first when asked.
#include <sys/stat.h>

#include <QJsonObject>
#include <cstdio>

#include "cli/snapshot.h"
#include "common/format_freq.h"
#include "common/output_file.h"
#include "picture/aspect_image.h"
#include "picture/png_file.h"

namespace rastel::cli {

namespace {

// Frames to let pass after tuning before the one that is written. On vivid
// through the bridge the first frame after opening already shows the new
// channel (measured from E21 to 175.25 MHz); a real tuner's PLL takes some
// tens of milliseconds to lock and a decoder a few fields to find the lines
// and its colour, so 5 frames (200 ms) leave room for both.
constexpr int kDefaultSettleFrames = 5;
// However slow the card, the frames are due within this beyond 25 a second.
constexpr std::chrono::seconds kFramesDue{5};

// A file that says it is a picture of another kind (x.jpg) is never
// written as PNG; a stream (a FIFO, /dev/stdout) has no name to contradict.
bool NamesPng(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    std::string end = name.size() > 4 ? name.substr(name.size() - 4) : std::string();
    for (char& c : end) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (end == ".png") return true;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

std::unique_ptr<Task> Check(const Invocation& in, const GivenOptions& given, std::string& why) {
    auto task = std::make_unique<SnapshotTask>();
    if (!ReadFrom(in, given, task->fromMHz, why)) return nullptr;
    task->channel = given.Has("channel");
    if (in.words.size() > 1) return why = "snapshot takes at most one frequency or channel", nullptr;
    const std::optional<std::string> output = given.Value("o");
    if (!output) return why = "snapshot needs -o FILE.png", nullptr;
    if (!NamesPng(*output)) return why = "snapshot writes PNG, but " + *output + " does not end in .png", nullptr;
    task->output = *output;
    task->settleFrames = kDefaultSettleFrames;
    if (const auto frames = given.Value("frames")) {
        const auto n = Number(*frames);
        if (!n || *n < 1 || *n > 1000 || *n != static_cast<int>(*n)) return why = "--frames takes 1 to 1000", nullptr;
        task->settleFrames = static_cast<int>(*n);
    }
    // Both options say how to tune to the word; with no word the picture is
    // taken where the tuner stands, and an option that would do nothing is
    // refused rather than quietly dropped.
    if (in.words.empty() && (task->fromMHz || task->channel))
        return why = std::string(task->channel ? "--channel" : "--from") + " needs a frequency or channel to tune to", nullptr;
    if (!in.words.empty() && !CheckTuneWord(in, in.words[0], task->channel, task->word.emplace(), why)) return nullptr;
    return task;
}

}  // namespace

int SnapshotTask::Run(const Invocation& in) const {
    OutputFile file;
    std::string why;
    if (!file.Open(output, why)) {
        Say(Severity::Error, "cannot write " + output + ": " + why);
        return kTransferFailed;
    }
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    Station& station = opened->station();
    if (word) TuneAsAsked(in, *word, fromMHz, station);

    // The station has said why on stderr already.
    std::unique_ptr<PictureLease> lease = station.LeasePicture(nullptr, why);
    if (!lease) {
        file.Abandon();
        return kNoPicture;
    }
    SharedShot shot;
    const std::uint64_t first = lease->Frames();
    bool taken = false;
    for (auto due = std::chrono::steady_clock::now() + kFramesDue + std::chrono::milliseconds(40) * settleFrames;
         !taken && !interrupted && lease->Lost().empty() && std::chrono::steady_clock::now() < due;) {
        taken = lease->WaitFor(first + static_cast<std::uint64_t>(settleFrames), std::chrono::milliseconds(100), shot);
    }
    if (taken) Station::AwaitSignalling(*lease, shot);
    const std::string lost = lease->Lost();
    lease.reset();
    if (interrupted) {
        file.Abandon();
        return InterruptedExit();
    }
    if (!taken) {
        file.Abandon();
        Say(Severity::Error, lost.empty() ? "no frame came from the picture device" : lost);
        return kNoPicture;
    }
    // Stored as it is shown: at the shape the broadcast signals (or the
    // settings set), in square pixels; else as the decoder gave it.
    const PictureAspect aspect = station.AspectOf(*shot);
    const RgbFrame stored = aspect.known ? AtAspect(shot->frame, aspect) : shot->frame;
    std::string encodeError;
    const std::vector<std::uint8_t> png = EncodePng(stored, &encodeError);
    if (png.empty()) {
        file.Abandon();
        Say(Severity::Error, encodeError);
        return kNoPicture;
    }
    if (!file.Commit(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), why)) {
        Say(Severity::Error, "cannot write " + output + ": " + why);
        return kTransferFailed;
    }
    if (!in.quiet) {
        if (in.json) {
            QJsonObject object{{"file", QString::fromLocal8Bit(output.c_str())},
                               {"width", stored.width},
                               {"height", stored.height}};
            if (word) object["frequency_mhz"] = JsonMHz(station.State().LastFreq);
            AddPicture(object, *shot, aspect);
            PrintJson(object);
        } else {
            std::string text = "file: " + output + "\n";
            if (word) text += "frequency: " + FormatFreq(station.State().LastFreq) + " MHz\n";
            Print(text + PictureLines(*shot, aspect));
        }
    }
    return opened->Finish();
}

extern const Command kSnapshot{"snapshot",
                               "[FREQ|CHANNEL] -o FILE.png [--frames N] [--channel] [--from F]",
                               "the card's picture as a PNG at the aspect the broadcast signals, with its class and the decoder's flags",
                               {{"o", "FILE.png", "where the picture goes"},
                                {"frames", "N", "frames to let pass before the one written (default 5)"},
                                kChannelOption,
                                kFromOption},
                               Check};

}  // namespace rastel::cli
