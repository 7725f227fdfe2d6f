// survey: every station of the range or of a band, printed or written for
// other TV programs.
#include <unistd.h>

#include <cstdio>

#include "cli/cli.h"
#include "common/format_freq.h"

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
        if (!in.surveyFormat) return why = "--format takes tvtime, xawtv, csv or json", false;
    } else if (in.output) {
        in.surveyFormat = FormatForFile(*in.output);
    }
    if (in.json && !in.format) in.surveyFormat = SurveyFormat::Json;
    return true;
}

int Run(const Invocation& in) {
    OutputFile output;
    std::string why;
    if (in.output && !output.Open(*in.output, why)) {
        std::fprintf(stderr, "rastelctl: %s\n", why.c_str());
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
        if (auto r = station.RunSurvey(in.band)) result = std::move(*r);
        station.SetSurveyListener(nullptr);
    }
    const std::string text = in.surveyFormat ? WriteSurvey(*in.surveyFormat, result.stations) : SurveyLines(result.stations);
    if (in.output && result.stopped) {
        // Part of a survey must not replace a whole one.
        output.Abandon();
        Emit(text);
        std::fprintf(stderr, "rastelctl: the survey was stopped: %s is left as it was; the %s found so far are on standard output\n",
                     in.output->c_str(), Stations(result.stations.size()).c_str());
    } else if (in.output) {
        if (!output.Commit(text, why)) {
            std::fprintf(stderr, "rastelctl: %s\n", why.c_str());
            return kTransferFailed;
        }
        if (!in.quiet) std::fprintf(stderr, "rastelctl: %s written to %s\n", Stations(result.stations.size()).c_str(), in.output->c_str());
    } else if (!in.quiet) {
        Emit(text);
    }
    if (!in.fromMHz && !result.stopped && !in.quiet) {
        std::fprintf(stderr, "rastelctl: the tuner was left at %s MHz (--from FREQ puts it back there)\n",
                     FormatFreq(station.State().LastFreq).c_str());
    }
    return opened->Finish();
}

}  // namespace

extern const Command kSurvey{"survey",
                             "[1|2|3] [--format tvtime|xawtv|csv|json] [-o FILE] [--from F]",
                             "every station of the range or a band",
                             {{"format", "F", "tvtime, xawtv, csv or json (default: by the file's name, else lines)"},
                              {"o", "FILE", "write the stations to FILE instead of the terminal"},
                              {"from", "FREQ", "where the tuner stands now, MHz: it is put back there at the end"}},
                             Check,
                             Run};

}  // namespace rastel::cli
