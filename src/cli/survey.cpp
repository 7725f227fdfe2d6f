// survey: every station of the range or of a band, printed or written for
// other TV programs.
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "cli/survey.h"
#include "cli/radio.h"
#include "common/format_freq.h"
#include "common/output_file.h"
#include "picture/png_file.h"
#include "remote/survey_lines.h"

namespace rastel::cli {

namespace {

// A progress bar on stderr, when stderr is a terminal.
class ProgressBar : public SurveyListener {
public:
    // Whether stderr is a terminal is decided once. When it is not, every call returns at once and
    // nothing is ever drawn.
    ProgressBar() : shown_(isatty(STDERR_FILENO) == 1) {}
    ~ProgressBar() override {
        // A closing newline is written only if a bar was drawn, so later messages start on a line
        // of their own.
        if (shown_ && drawn_) std::fputs("\n", stderr);
    }
    void SurveyProgress(double fraction, std::chrono::milliseconds left) override {
        if (!shown_) return;
        const int percent = static_cast<int>(fraction * 100);
        // Redrawing happens only when the whole percent changes.
        if (percent == last_) return;
        last_ = percent;
        drawn_ = true;
        // For example, a fraction of 0.374 gives 37 %, with 14 of 40 cells filled. The \r redraws
        // the bar over itself in place.
        const int width = 40, filled = static_cast<int>(fraction * width);
        std::fprintf(stderr, "\r[%s%s] %3d %%  %lld s left  %zu stations ",
                     std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(width - filled), ' ').c_str(), percent,
                     static_cast<long long>((left.count() + 999) / 1000), stations_);
    }
    void SurveyStationFound(const SurveyStation&, bool replaces) override {
        // A station that replaces one found earlier is not counted again.
        if (!replaces) ++stations_;
    }
    void SurveySampled(const SurveySample&) override {}

private:
    bool shown_;
    bool drawn_ = false;
    int last_ = -1;
    std::size_t stations_ = 0;
};

// The singular is used for exactly one, so 0 gives "0 stations".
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
    // An enum value outside the switch yields an empty word.
    return "";
}

const char* RadioFormatWord(RadioFormat format) {
    switch (format) {
        case RadioFormat::Csv: return "csv";
        case RadioFormat::Json: return "json";
        case RadioFormat::Radio: return "radio";
        case RadioFormat::Html: return "html";
    }
    return "";
}

std::unique_ptr<Task> CheckRadio(const Invocation& in, const GivenOptions& given, std::string& why) {
    auto task = std::make_unique<RadioSurveyTask>();
    // The television-only options are refused first, before anything else about the radio is
    // checked.
    if (!NoTelevisionOptions(in, given, {"need-picture", "thumbnails", "lang"}, why)) return nullptr;
    if (!in.words.empty()) return why = "survey --radio takes no band: the radio's is [Radio] Band=, " + RadioBandText(in), nullptr;
    if (!ReadRadioFrom(in, given, task->fromMHz, why)) return nullptr;
    if (!ReadRdsWait(given, task->rdsWait, why)) return nullptr;
    // The format comes from --format, else --json means Json. When neither is given, the file's
    // name may decide it below.
    const std::optional<std::string> format = given.Value("format");
    if (format) {
        task->format = RadioFormatByName(*format);
        if (!task->format) {
            return why = "--format with --radio takes csv, json, radio or html" +
                         std::string(FormatByName(*format) ? " (" + *format + " is television's)" : ""),
                   nullptr;
        }
    } else if (in.json) {
        task->format = RadioFormat::Json;
    }
    task->output = given.Value("o");
    if (task->output) {
        const std::optional<RadioFormat> named = RadioFormatForFile(*task->output);
        // A format asked for, by --format or --json, must match the one the file's name implies. A
        // name that implies no format never conflicts.
        if (task->format && named && *task->format != *named) {
            return why = std::string(format ? "--format " + *format : std::string("--json")) + " asks for " +
                         RadioFormatWord(*task->format) + ", but " + *task->output + " is a " + RadioFormatWord(*named) +
                         " file by its name: drop one, or name the file for what it holds",
                   nullptr;
        }
        // A name that is a television list and no radio format is refused, even with no --format
        // given.
        if (!named && FormatForFile(*task->output)) {
            return why = *task->output + " is a television station list by its name (" +
                         FormatWord(*FormatForFile(*task->output)) + "): survey --radio writes csv, json, radio or html",
                   nullptr;
        }
        // With no format asked for and none implied by the name, format stays empty and plain
        // lines are written.
        if (!task->format) task->format = named;
    }
    return task;
}

std::unique_ptr<Task> Check(const Invocation& in, const GivenOptions& given, std::string& why) {
    if (given.Has("radio")) return CheckRadio(in, given, why);
    if (!RdsWaitNeedsRadio(given, why)) return nullptr;
    auto task = std::make_unique<SurveyTask>();
    if (!ReadFrom(in, given, task->fromMHz, why)) return nullptr;
    if (in.words.size() > 1 || (in.words.size() == 1 && in.words[0] != "1" && in.words[0] != "2" && in.words[0] != "3")) {
        return why = "survey takes a band: 1, 2 or 3, or none for all", nullptr;
    }
    // The word was checked to be a single digit 1 to 3, so "2" gives band 2. No word gives 0,
    // meaning the whole range.
    task->band = in.words.empty() ? 0 : in.words[0][0] - '0';
    const std::optional<std::string> format = given.Value("format");
    if (format) {
        task->format = FormatByName(*format);
        if (!task->format) return why = "--format takes tvtime, xawtv, csv, json or html", nullptr;
    } else if (in.json) {
        task->format = SurveyFormat::Json;
    }
    // A name that says what the file is for (stationlist.xml is tvtime's)
    // never gets another format: the program that reads it would choke.
    task->output = given.Value("o");
    if (task->output) {
        const std::optional<SurveyFormat> named = FormatForFile(*task->output);
        // The same rule as for the radio: the format asked for must not contradict the one the
        // file's name implies.
        if (task->format && named && *task->format != *named) {
            return why = std::string(format ? "--format " + *format : std::string("--json")) + " asks for " +
                         FormatWord(*task->format) + ", but " + *task->output + " is a " + FormatWord(*named) +
                         " file by its name: drop one, or name the file for what it holds",
                   nullptr;
        }
        if (!task->format) task->format = named;
    }
    task->thumbnails = given.Value("thumbnails");
    if (task->thumbnails && task->thumbnails->empty()) return why = "--thumbnails needs a folder", nullptr;
    task->needPicture = given.Has("need-picture");
    if (const std::optional<std::string> lang = given.Value("lang")) {
        // This test runs after the format was taken from the file's name, so -o sheet.html with
        // --lang needs no --format.
        if (*lang != "en" && *lang != "cs") return why = "--lang takes en or cs, not " + *lang, nullptr;
        // Only the contact sheet is written in a language; the lists are for programs.
        if (task->format != SurveyFormat::Html) {
            return why = "--lang is the contact sheet's language: it needs --format html or a file named .html", nullptr;
        }
        task->english = *lang == "en";
    }
    return task;
}

// Each station's thumbnail as a PNG of its own in the folder, each said on
// stderr when it cannot be written; true when all were.
bool WriteThumbnails(OutputFolder& folder, const std::string& where, const std::vector<SurveyStation>& stations) {
    // Stations without a picture, or with an empty thumbnail, are skipped. A failure does not stop
    // the others from being written.
    bool all = true;
    for (const SurveyStation& s : stations) {
        if (!s.pictured || s.thumbnail.Empty()) continue;
        const std::string name = ThumbnailName(s);
        std::string why;
        const std::vector<std::uint8_t> png = EncodePng(s.thumbnail, &why);
        // When EncodePng fails, its message is in why and the folder is not written to.
        if (png.empty() || !folder.Write(name, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), why)) {
            Say(Severity::Error, "cannot write " + where + "/" + name + ": " + why);
            all = false;
        }
    }
    return all;
}

}  // namespace

int RadioSurveyTask::Run(const Invocation& in) const {
    OutputFile file;
    std::string why;
    // The file is opened before the radio, so a path that cannot be written fails before any
    // survey time is spent.
    if (output && !file.Open(*output, why)) {
        Say(Severity::Error, "cannot write " + *output + ": " + why);
        return kTransferFailed;
    }
    int exitCode = kDone;
    auto opened = OpenRadio(in, fromMHz, exitCode);
    if (!opened) return exitCode;
    Station& station = opened->station();
    std::vector<RadioFind> stations;
    const RemoteTarget::Outcome outcome = station.RadioSurvey(stations, rdsWait);
    // The station has said why; a survey that failed is no list to write.
    if (outcome == RemoteTarget::Outcome::Failed) {
        file.Abandon();
        return kTransferFailed;
    }
    // Only Done counts as whole. Any other outcome that is not Failed, such as a stop, leaves a
    // partial list.
    const bool whole = outcome == RemoteTarget::Outcome::Done;
    const std::string text = format ? WriteRadioSurvey(*format, stations, station.RadioBandInUse()) : RadioSurveyLines(stations);
    // A partial list goes to standard output and the file is abandoned, so an earlier whole list
    // there survives.
    if (output && !whole) {
        // Part of a survey must not replace a whole one.
        file.Abandon();
        Print(text);
        Say(Severity::Warning, "the survey was stopped: " + *output + " is left as it was; the " + Stations(stations.size()) +
                                   " found so far are on standard output");
    } else if (output) {
        if (!file.Commit(text, why)) {
            Say(Severity::Error, "cannot write " + *output + ": " + why);
            return kTransferFailed;
        }
        if (!in.quiet) Say(Severity::Notice, Stations(stations.size()) + " written to " + *output);
    } else if (!in.quiet) {
        Print(text);
    }
    RemoteTarget::Outcome back = RemoteTarget::Outcome::Done;
    // The radio is put back only after a whole survey with --from. Otherwise back stays Done and,
    // when the radio's frequency is known, a notice says where it was left.
    if (whole && fromMHz) {
        back = station.RadioTune(*fromMHz);
    } else if (whole && !in.quiet && station.RadioFrequency()) {
        Say(Severity::Notice, "the radio was left at " + FormatFreq(*station.RadioFrequency()) +
                                  " MHz (--from MHZ puts it back there)");
    }
    return RadioFinish(*opened, back);
}

int SurveyTask::Run(const Invocation& in) const {
    // Both checked before thousands of transfers, not after them.
    OutputFile file;
    OutputFolder folder;
    std::string why;
    // The file and the folder are both opened before the device, so a bad path fails at once.
    if (output && !file.Open(*output, why)) {
        Say(Severity::Error, "cannot write " + *output + ": " + why);
        return kTransferFailed;
    }
    if (thumbnails && !folder.Open(*thumbnails, why)) {
        Say(Severity::Error, "cannot write thumbnails in " + *thumbnails + ": " + why);
        return kTransferFailed;
    }
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode);
    if (!opened) return exitCode;
    Station& station = opened->station();
    // With --from the survey puts the tuner back there, as the window does.
    if (fromMHz) station.AssumeTuned(*fromMHz, *fromMHz);
    SurveyResult result;
    {
        // The bar lives only in this block. The listener is cleared before the bar is destroyed,
        // so the station keeps no pointer to it, and the bar's closing newline comes before
        // anything printed below.
        ProgressBar progress;
        station.SetSurveyListener(&progress);
        // --need-picture forces true. Without it the optional is empty and the choice is left to
        // the station.
        if (auto r = station.RunSurvey(band, needPicture ? std::optional<bool>(true) : std::nullopt)) result = std::move(*r);
        station.SetSurveyListener(nullptr);
    }
    // The station has said why. A survey that failed, or one that kept
    // carriers it was asked to leave out, is no list to write anywhere.
    if (!result.error.empty()) {
        file.Abandon();
        return kTransferFailed;
    }
    if (result.PictureNeededButLost()) {
        file.Abandon();
        return kNoPicture;
    }
    SurveyExtras extras;
    extras.samples = &result.samples;
    // The surveyed range of the tuner in use: a band, or all of its range.
    const TuningState& s = station.State();
    // Bands are numbered from 1, so band 2 is Bands[1]. Band 0 means the tuner's whole range, from
    // Lowest to Highest.
    extras.lowMHz = band ? s.Bands[band - 1].Low : s.Lowest();
    extras.highMHz = band ? s.Bands[band - 1].High : s.Highest();
    extras.english = english;
    extras.surveyed = std::time(nullptr);
    extras.settingsFile = station.Settings().configPath;
    // A thumbnail that cannot be written costs the survey nothing: the
    // stations still go where they were to go, named without thumbnails.
    const bool thumbnailsLost = thumbnails && result.Whole() && !WriteThumbnails(folder, *thumbnails, result.stations);
    extras.thumbnailFiles = thumbnails && result.Whole() && !thumbnailsLost;
    const std::string text = format ? WriteSurvey(*format, result.stations, extras) : SurveyLines(result.stations);
    if (output && !result.Whole()) {
        // Part of a survey must not replace a whole one.
        file.Abandon();
        Print(text);
        Say(Severity::Warning, std::string(result.stopped ? "the survey was stopped" : "the survey ended at failed transfers") +
                                   ": " + *output + " is left as it was; the " + Stations(result.stations.size()) +
                                   " found so far are on standard output");
    } else if (output) {
        if (!file.Commit(text, why)) {
            Say(Severity::Error, "cannot write " + *output + ": " + why);
            return kTransferFailed;
        }
        if (!in.quiet) Say(Severity::Notice, Stations(result.stations.size()) + " written to " + *output);
    } else if (!in.quiet) {
        Print(text);
    }
    // The notice is only for a whole survey run without --from, where the tuner ends wherever the
    // survey left it.
    if (!fromMHz && result.Whole() && !in.quiet) {
        Say(Severity::Notice, "the tuner was left at " + FormatFreq(station.State().LastFreq) + " MHz (--from FREQ puts it back there)");
    }
    const int finished = opened->Finish();
    // Lost thumbnails turn an otherwise clean finish into kTransferFailed. Any other failure from
    // Finish is returned as it is.
    return finished == kDone && thumbnailsLost ? kTransferFailed : finished;
}

// The usage line shows two alternative forms; each option named only in one form is refused by the
// other form's check.
extern const Command kSurvey{"survey",
                             "[1|2|3] [--format tvtime|xawtv|csv|json|html] [-o FILE] [--from F] [--need-picture] [--thumbnails DIR] [--lang en|cs]\n"
                             "       | --radio [--format csv|json|radio|html] [-o FILE] [--from MHZ] [--rds-wait SECONDS]",
                             "every station of the range or a band, with its picture where there is one; --radio: every FM "
                             "station of the radio's band, with its RDS name",
                             {{"format", "F", "tvtime, xawtv, csv, json or html; with --radio csv, json, radio (xawtv's radio, ~/.radio) or html "
                                              "(default: by the file's name, else lines); never against the name"},
                              {"need-picture", "", "a carrier with no picture is no station ([Survey] NeedPicture=yes)"},
                              {"thumbnails", "DIR", "each station's picture as a PNG in DIR (0175.2500MHz-E5.png), named in the JSON"},
                              {"lang", "L", "the contact sheet's language: en (the default) or cs, Czech as the Czech window writes it"},
                              {"o", "FILE", "write the stations to FILE instead of the terminal"},
                              {"from", "FREQ", "where the tuner stands now, MHz: it is put back there at the end"},
                              kRadioOption,
                              kRdsWaitOption},
                             Check};

}  // namespace rastel::cli
