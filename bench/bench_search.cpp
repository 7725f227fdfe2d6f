// The station search: a full upward search across band 3 (about 6,500 steps
// of 62.5 kHz, no transmitter), against the bus time it needs.
#include <QPushButton>

#include "bench_common.h"
#include "benchmarks.h"

namespace rastel::bench {

namespace {

struct SearchRun {
    double wall, bus;
    std::uint64_t steps;
};

SearchRun SearchBand3(const char* busClock) {
    Sim sim(busClock);
    Window w(sim.bus());
    w.poller.Suspend();  // the idle poll would add its own bus time
    w.form.Tuner().PressBandButton(3);
    QApplication::processEvents();
    sim.Counters(true);
    const auto started = std::chrono::steady_clock::now();
    w.form.cbScanUp->click();
    const double wall = Seconds(std::chrono::steady_clock::now() - started);
    const RastelSimCounters c = sim.Counters();
    return {wall, c.BusNanos / 1e9, c.Writes};
}

}  // namespace

void BenchSearch(int runs) {
    std::vector<double> bare;
    for (int i = 0; i < runs; ++i) {
        const SearchRun r = SearchBand3("0");
        bare.push_back(r.wall / r.steps * 1e6);
    }
    const Spread software = Summarize(bare);
    const struct {
        const char* clock;
        const char* figure;
        const char* goal;
    } buses[] = {{"100000", "search 100 kHz", "<= 1.05"}, {"400000", "search 400 kHz", "<= 1.25"}};
    for (const auto& b : buses) {
        std::vector<double> ratios, extra;
        std::uint64_t steps = 0;
        double busPerStep = 0;
        for (int i = 0; i < runs; ++i) {
            const SearchRun r = SearchBand3(b.clock);
            ratios.push_back(r.wall / r.bus);
            extra.push_back((r.wall - r.bus) / r.steps * 1e6);
            steps = r.steps;
            busPerStep = r.bus / r.steps * 1e6;
        }
        char detail[200];
        std::snprintf(detail, sizeof detail,
                      "wall / bus time; %llu steps of %.0f us on the bus, software %.1f us a step (%.1f with no bus)",
                      static_cast<unsigned long long>(steps), busPerStep, Summarize(extra).median, software.median);
        Report(b.figure, Summarize(ratios), b.goal, detail);
    }
}

}  // namespace rastel::bench
