// survey: every station of the range or of a band, printed or written for
// other TV programs.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "common/format_freq.h"
#include "picture/png_file.h"

namespace rastel::cli {

namespace {

// A progress bar on stderr, when stderr is a terminal.
class ProgressBar : public SurveyListener {
public:
    ProgressBar() : shown_(isatty(STDERR_FILENO) == 1) {}
    ~ProgressBar() override {
        if (shown_ && drawn_) std::fputs("\n", stderr);
    }
    void SurveyProgress(double fraction, std::chrono::milliseconds left) override {
        if (!shown_) return;
        const int percent = static_cast<int>(fraction * 100);
        if (percent == last_) return;
        last_ = percent;
        drawn_ = true;
        const int width = 40, filled = static_cast<int>(fraction * width);
        std::fprintf(stderr, "\r[%s%s] %3d %%  %lld s left  %zu stations ",
                     std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(width - filled), ' ').c_str(), percent,
                     static_cast<long long>((left.count() + 999) / 1000), stations_);
    }
    void SurveyStationFound(const SurveyStation&, bool replaces) override {
        if (!replaces) ++stations_;
    }
    void SurveySampled(const SurveySample&) override {}

private:
    bool shown_;
    bool drawn_ = false;
    int last_ = -1;
    std::size_t stations_ = 0;
};

std::string Stations(std::size_t n) { return std::to_string(n) + (n == 1 ? " station" : " stations"); }

bool Check(Invocation& in, std::string& why) {
    if (in.words.size() > 1 || (in.words.size() == 1 && in.words[0] != "1" && in.words[0] != "2" && in.words[0] != "3")) {
        return why = "survey takes a band: 1, 2 or 3, or none for all", false;
    }
    in.band = in.words.empty() ? 0 : in.words[0][0] - '0';
    if (in.format) {
        in.surveyFormat = FormatByName(*in.format);
        if (!in.surveyFormat) return why = "--format takes tvtime, xawtv, csv, json or html", false;
    } else if (in.output) {
        in.surveyFormat = FormatForFile(*in.output);
    }
    if (in.json && !in.format) in.surveyFormat = SurveyFormat::Json;
    if (in.thumbnails && in.thumbnails->empty()) return why = "--thumbnails needs a folder", false;
    return true;
}

// Each station's thumbnail as a PNG of its own in the folder (made when it
// is not there), each written whole before it replaces a file of that name.
bool WriteThumbnails(const std::string& folder, const std::vector<SurveyStation>& stations, std::string& why) {
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        return why = "cannot make " + folder + ": " + std::strerror(errno), false;
    }
    for (const SurveyStation& s : stations) {
        if (!s.pictured || s.thumbnail.Empty()) continue;
        const std::vector<std::uint8_t> png = EncodePng(s.thumbnail, &why);
        OutputFile file;
        const std::string path = folder + "/" + ThumbnailName(s);
        if (png.empty() || !file.Open(path, why) ||
            !file.Commit(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), why)) {
            return false;
        }
    }
    return true;
}

int Run(const Invocation& in) {
    OutputFile output;
    std::string why;
    if (in.output && !output.Open(*in.output, why)) {
        Tell(Severity::Error, why);
        return kTransferFailed;
    }
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    Station& station = opened->station();
    // With --from the survey puts the tuner back there, as the window does.
    if (in.fromMHz) station.Core().AssumeTuned(*in.fromMHz, *in.fromMHz);
    SurveyResult result;
    {
        ProgressBar progress;
        station.SetSurveyListener(&progress);
        if (auto r = station.RunSurvey(in.band, in.needPicture ? std::optional<bool>(true) : std::nullopt)) result = std::move(*r);
        station.SetSurveyListener(nullptr);
    }
    // The station has said why. A survey that failed, or one that kept
    // carriers it was asked to leave out, is no list to write anywhere.
    if (!result.error.empty()) {
        output.Abandon();
        return kTransferFailed;
    }
    if (result.needPicture && !result.pictureLost.empty()) {
        output.Abandon();
        return kNoPicture;
    }
    SurveyExtras extras;
    extras.samples = &result.samples;
    if (in.band) extras.lowMHz = kBands[in.band - 1].Low, extras.highMHz = kBands[in.band - 1].High;
    extras.thumbnailFiles = in.thumbnails.has_value();
    const std::string text =
        in.surveyFormat ? WriteSurvey(*in.surveyFormat, result.stations, extras) : SurveyLines(result.stations);
    if (in.thumbnails && result.Whole() && !WriteThumbnails(*in.thumbnails, result.stations, why)) {
        Tell(Severity::Error, why);
        return kTransferFailed;
    }
    if (in.output && !result.Whole()) {
        // Part of a survey must not replace a whole one.
        output.Abandon();
        Emit(text);
        Tell(Severity::Warning, std::string(result.stopped ? "the survey was stopped" : "the survey ended at failed transfers") +
                                    ": " + *in.output + " is left as it was; the " + Stations(result.stations.size()) +
                                    " found so far are on standard output");
    } else if (in.output) {
        if (!output.Commit(text, why)) {
            Tell(Severity::Error, why);
            return kTransferFailed;
        }
        if (!in.quiet) Tell(Severity::Notice, Stations(result.stations.size()) + " written to " + *in.output);
    } else if (!in.quiet) {
        Emit(text);
    }
    if (!in.fromMHz && result.Whole() && !in.quiet) {
        Tell(Severity::Notice, "the tuner was left at " + FormatFreq(station.State().LastFreq) + " MHz (--from FREQ puts it back there)");
    }
    return opened->Finish();
}

}  // namespace

extern const Command kSurvey{"survey",
                             "[1|2|3] [--format tvtime|xawtv|csv|json|html] [-o FILE] [--from F] [--need-picture] [--thumbnails DIR]",
                             "every station of the range or a band, with its picture where there is one",
                             {{"format", "F", "tvtime, xawtv, csv, json or html (default: by the file's name, else lines)"},
                              {"need-picture", "", "a carrier with no picture is no station ([Survey] NeedPicture=yes)"},
                              {"thumbnails", "DIR", "each station's picture as a PNG in DIR, named in the JSON"},
                              {"o", "FILE", "write the stations to FILE instead of the terminal"},
                              {"from", "FREQ", "where the tuner stands now, MHz: it is put back there at the end"}},
                             Check,
                             Run};

}  // namespace rastel::cli
