// survey: every station of the range or of a band, printed or written for
// other TV programs.
#include <unistd.h>

#include <cstdio>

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

// --format's word for a format, as its error names it.
const char* FormatWord(SurveyFormat format) {
    switch (format) {
        case SurveyFormat::Tvtime: return "tvtime";
        case SurveyFormat::Xawtv: return "xawtv";
        case SurveyFormat::Csv: return "csv";
        case SurveyFormat::Json: return "json";
        case SurveyFormat::Html: return "html";
    }
    return "";
}

bool Check(Invocation& in, std::string& why) {
    if (in.words.size() > 1 || (in.words.size() == 1 && in.words[0] != "1" && in.words[0] != "2" && in.words[0] != "3")) {
        return why = "survey takes a band: 1, 2 or 3, or none for all", false;
    }
    in.band = in.words.empty() ? 0 : in.words[0][0] - '0';
    if (in.format) {
        in.surveyFormat = FormatByName(*in.format);
        if (!in.surveyFormat) return why = "--format takes tvtime, xawtv, csv, json or html", false;
    } else if (in.json) {
        in.surveyFormat = SurveyFormat::Json;
    }
    // A name that says what the file is for (stationlist.xml is tvtime's)
    // never gets another format: the program that reads it would choke.
    if (in.output) {
        const std::optional<SurveyFormat> named = FormatForFile(*in.output);
        if (in.surveyFormat && named && *in.surveyFormat != *named) {
            return why = std::string(in.format ? "--format " + *in.format : std::string("--json")) + " asks for " +
                         FormatWord(*in.surveyFormat) + ", but " + *in.output + " is a " + FormatWord(*named) +
                         " file by its name: drop one, or name the file for what it holds",
                   false;
        }
        if (!in.surveyFormat) in.surveyFormat = named;
    }
    if (in.thumbnails && in.thumbnails->empty()) return why = "--thumbnails needs a folder", false;
    return true;
}

// Each station's thumbnail as a PNG of its own in the folder, each said on
// stderr when it cannot be written; true when all were.
bool WriteThumbnails(OutputFolder& folder, const std::string& where, const std::vector<SurveyStation>& stations) {
    bool all = true;
    for (const SurveyStation& s : stations) {
        if (!s.pictured || s.thumbnail.Empty()) continue;
        const std::string name = ThumbnailName(s);
        std::string why;
        const std::vector<std::uint8_t> png = EncodePng(s.thumbnail, &why);
        if (png.empty() || !folder.Write(name, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), why)) {
            Say(Severity::Error, "cannot write " + where + "/" + name + ": " + why);
            all = false;
        }
    }
    return all;
}

int Run(const Invocation& in) {
    // Both checked before thousands of transfers, not after them.
    OutputFile output;
    OutputFolder thumbnails;
    std::string why;
    if (in.output && !output.Open(*in.output, why)) {
        Say(Severity::Error, "cannot write " + *in.output + ": " + why);
        return kTransferFailed;
    }
    if (in.thumbnails && !thumbnails.Open(*in.thumbnails, why)) {
        Say(Severity::Error, "cannot write thumbnails in " + *in.thumbnails + ": " + why);
        return kTransferFailed;
    }
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    Station& station = opened->station();
    // With --from the survey puts the tuner back there, as the window does.
    if (in.fromMHz) station.AssumeTuned(*in.fromMHz, *in.fromMHz);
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
    if (result.PictureNeededButLost()) {
        output.Abandon();
        return kNoPicture;
    }
    SurveyExtras extras;
    extras.samples = &result.samples;
    if (in.band) extras.lowMHz = kBands[in.band - 1].Low, extras.highMHz = kBands[in.band - 1].High;
    // A thumbnail that cannot be written costs the survey nothing: the
    // stations still go where they were to go, named without thumbnails.
    const bool thumbnailsLost = in.thumbnails && result.Whole() && !WriteThumbnails(thumbnails, *in.thumbnails, result.stations);
    extras.thumbnailFiles = in.thumbnails && result.Whole() && !thumbnailsLost;
    const std::string text =
        in.surveyFormat ? WriteSurvey(*in.surveyFormat, result.stations, extras) : SurveyLines(result.stations);
    if (in.output && !result.Whole()) {
        // Part of a survey must not replace a whole one.
        output.Abandon();
        Print(text);
        Say(Severity::Warning, std::string(result.stopped ? "the survey was stopped" : "the survey ended at failed transfers") +
                                    ": " + *in.output + " is left as it was; the " + Stations(result.stations.size()) +
                                    " found so far are on standard output");
    } else if (in.output) {
        if (!output.Commit(text, why)) {
            Say(Severity::Error, "cannot write " + *in.output + ": " + why);
            return kTransferFailed;
        }
        if (!in.quiet) Say(Severity::Notice, Stations(result.stations.size()) + " written to " + *in.output);
    } else if (!in.quiet) {
        Print(text);
    }
    if (!in.fromMHz && result.Whole() && !in.quiet) {
        Say(Severity::Notice, "the tuner was left at " + FormatFreq(station.State().LastFreq) + " MHz (--from FREQ puts it back there)");
    }
    const int finished = opened->Finish();
    return finished == kDone && thumbnailsLost ? kTransferFailed : finished;
}

}  // namespace

extern const Command kSurvey{"survey",
                             "[1|2|3] [--format tvtime|xawtv|csv|json|html] [-o FILE] [--from F] [--need-picture] [--thumbnails DIR]",
                             "every station of the range or a band, with its picture where there is one",
                             {{"format", "F", "tvtime, xawtv, csv, json or html (default: by the file's name, else lines); never against the name"},
                              {"need-picture", "", "a carrier with no picture is no station ([Survey] NeedPicture=yes)"},
                              {"thumbnails", "DIR", "each station's picture as a PNG in DIR (0175.2500MHz-E5.png), named in the JSON"},
                              {"o", "FILE", "write the stations to FILE instead of the terminal"},
                              {"from", "FREQ", "where the tuner stands now, MHz: it is put back there at the end"}},
                             Check,
                             Run};

}  // namespace rastel::cli
