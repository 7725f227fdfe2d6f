// The band survey: the whole range from the survey window, on the demo's
// transmitters, against the bus time it needs; its bus time at 100 kHz with
// each precision; and among thousands of carriers marked nopicture, against
// the same carriers unmarked.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>

#include "app/survey_window.h"
#include "bench_common.h"
#include "benchmarks.h"

namespace rastel::bench {

namespace {

constexpr const char* kStations = "48.25, 62.25, 175.25, 189.25, 471.25, 503.25, 615.25, 743.25";

struct SurveyRun {
    double wall, bus;
    std::uint64_t transfers;
    std::size_t stations;
    int framesWaited = 0, framesToShow = 0, mostWaited = 0;
};

SurveyRun Survey(const char* busClock, int precision, bool pictures = false) {
    Sim sim(busClock, kStations);
    Window w(sim.bus());
    w.poller.Suspend();  // the idle poll would add its own bus time
    if (pictures) {
        // The simulated picture at 720x576 and 25 frames a second, as the program makes it.
        w.station.SetPictureSource([&w] {
            return std::make_unique<SimulatedSource>(std::vector<double>{48.25, 62.25, 175.25, 189.25, 471.25, 503.25, 615.25, 743.25},
                                                     w.station.TuningForPicture(), 720, 576);
        });
    }
    w.form.Tuner().SelectPrecision(precision);
    w.form.Survey();  // its window open, as the user runs it
    QApplication::processEvents();
    sim.Counters(true);
    const auto started = std::chrono::steady_clock::now();
    const auto result = w.station.RunSurvey(0);
    const double wall = Seconds(std::chrono::steady_clock::now() - started);
    const RastelSimCounters c = sim.Counters();
    SurveyRun r{wall, c.BusNanos / 1e9, c.Writes + c.Reads, result ? result->stations.size() : 0};
    if (result) {
        for (const SurveyStation& s : result->stations) {
            r.framesWaited += s.framesWaited;
            r.framesToShow += s.framesToShow;
            r.mostWaited = std::max(r.mostWaited, s.framesWaited - s.framesToShow);
        }
    }
    return r;
}

struct NoBoxes final : Dialogs {
    void ShowError(const std::string& text) override { std::fprintf(stderr, "rastel_bench: %s\n", text.c_str()); }
    void ShowMessage(const std::string&, const std::string&) override {}
    void ShowInformation(const std::string&) override {}
};

// The whole range as rastelctl surveys it: the station on the simulator as
// its own driver, so that the simulated picture follows the simulator's
// tuning and asks for its carriers after every transfer.
double SurveyAmong(const std::string& stations) {
    ::setenv("RASTEL_SIM_BUSCLOCK", "0", 1);
    ::setenv("RASTEL_SIM_STATIONS", stations.c_str(), 1);
    ::unsetenv("RASTEL_SIM_LOG");
    NoBoxes boxes;
    StationSettings settings;
    settings.driver = RASTEL_SIM_PATH;
    Station station(boxes, settings);
    if (!station.OpenBus() || !station.FindTuner()) std::exit(2);
    const auto started = std::chrono::steady_clock::now();
    if (!station.RunSurvey(0)) std::exit(2);
    const double wall = Seconds(std::chrono::steady_clock::now() - started);
    ::unsetenv("RASTEL_SIM_STATIONS");
    return wall;
}

}  // namespace

void BenchSurvey(int runs) {
    std::vector<double> ratios;
    SurveyRun last{};
    for (int i = 0; i < runs; ++i) {
        last = Survey("100000", 2);
        ratios.push_back(last.wall / last.bus);
    }
    char detail[200];
    std::snprintf(detail, sizeof detail, "wall / bus time at 100 kHz, 62.5 kHz steps: %.2f s of %.2f s, %llu transfers, %zu stations",
                  last.wall, last.bus, static_cast<unsigned long long>(last.transfers), last.stations);
    Report("survey 100 kHz", Summarize(ratios), "<= 1.05", detail);

    // With pictures: the bus time plus the frames the stations waited for is
    // what the survey cannot do without; beyond what the picture needs to
    // show the new tuning, each station waits one frame to confirm it.
    std::vector<double> withPictures, beyond;
    SurveyRun p{};
    for (int i = 0; i < runs; ++i) {
        p = Survey("100000", 2, true);
        withPictures.push_back(p.wall / (p.bus + p.framesWaited * 0.040));
        beyond.push_back(p.stations ? static_cast<double>(p.framesWaited - p.framesToShow) / static_cast<double>(p.stations) : 0);
    }
    std::snprintf(detail, sizeof detail, "wall / (bus time + frames waited at 25 a second): %.2f s of %.2f s + %d frames, %zu stations",
                  p.wall, p.bus, p.framesWaited, p.stations);
    Report("survey, pictures", Summarize(withPictures), "<= 1.05", detail);
    std::snprintf(detail, sizeof detail,
                  "frames a station waited beyond the %.2f the picture needed to show it, on average (at most %d)",
                  p.stations ? static_cast<double>(p.framesToShow) / static_cast<double>(p.stations) : 0.0, p.mostWaited);
    Report("survey frames waited", Summarize(beyond), "<= 2", detail);

    // Bus time alone, each precision once: the fewest steps are 62.5 kHz's.
    const char* names[] = {"50 kHz", "31.25 kHz", "62.5 kHz"};
    for (int precision : {2, 0, 1}) {
        const SurveyRun r = Survey("100000", precision);
        std::snprintf(detail, sizeof detail, "bus time of the whole range at 100 kHz, %s steps: %llu transfers, %zu stations",
                      names[precision], static_cast<unsigned long long>(r.transfers), r.stations);
        Report(precision == 2 ? "survey bus 62.5 kHz" : precision == 0 ? "survey bus 50 kHz" : "survey bus 31.25 kHz",
               {r.bus, r.bus, r.bus}, "-", detail);
    }

    // Thousands of carriers, 27 kHz apart across the tuner's range, each
    // marked nopicture or none: the marks must cost nothing to speak of.
    constexpr int kCarriers = 30000;
    std::string marked, plain;
    for (int i = 0; i < kCarriers; ++i) {
        char carrier[32];
        std::snprintf(carrier, sizeof carrier, "%s%.4f", i ? ", " : "", 48.25 + i * 0.0269);
        plain += carrier;
        (marked += carrier) += " nopicture";
    }
    std::vector<double> marks;
    double markedWall = 0, plainWall = 0;
    for (int i = 0; i < runs; ++i) {
        plainWall = SurveyAmong(plain);
        markedWall = SurveyAmong(marked);
        marks.push_back(markedWall / plainWall);
    }
    std::snprintf(detail, sizeof detail, "wall, all %d carriers marked nopicture / unmarked: %.2f s / %.2f s, no bus time",
                  kCarriers, markedWall, plainWall);
    Report("survey 30000 nopicture", Summarize(marks), "<= 1.10", detail);
}

}  // namespace rastel::bench
