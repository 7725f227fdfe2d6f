// The band survey: the whole range from the survey window, on the demo's
// transmitters, against the bus time it needs; and its bus time at 100 kHz
// with each precision.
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
};

SurveyRun Survey(const char* busClock, int precision) {
    Sim sim(busClock, kStations);
    Window w(sim.bus());
    w.poller.Suspend();  // the idle poll would add its own bus time
    w.form.Core().SetPrecision(precision);
    w.form.Survey();  // its window open, as the user runs it
    QApplication::processEvents();
    sim.Counters(true);
    const auto started = std::chrono::steady_clock::now();
    const auto result = w.station.RunSurvey(0);
    const double wall = Seconds(std::chrono::steady_clock::now() - started);
    const RastelSimCounters c = sim.Counters();
    return {wall, c.BusNanos / 1e9, c.Writes + c.Reads, result ? result->stations.size() : 0};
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

    // Bus time alone, each precision once: the fewest steps are 62.5 kHz's.
    const char* names[] = {"50 kHz", "31.25 kHz", "62.5 kHz"};
    for (int precision : {2, 0, 1}) {
        const SurveyRun r = Survey("100000", precision);
        std::snprintf(detail, sizeof detail, "bus time of the whole range at 100 kHz, %s steps: %llu transfers, %zu stations",
                      names[precision], static_cast<unsigned long long>(r.transfers), r.stations);
        Report(precision == 2 ? "survey bus 62.5 kHz" : precision == 0 ? "survey bus 50 kHz" : "survey bus 31.25 kHz",
               {r.bus, r.bus, r.bus}, "-", detail);
    }
}

}  // namespace rastel::bench
