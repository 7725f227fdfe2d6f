// The station search: a full upward search across band 3 (about 6,500 steps
// of 62.5 kHz, no transmitter; about 8,300 on the FM1216ME MK3, kernel type 38,
// whose band 3 runs from 442.0625 to 958 MHz), against the bus time it needs.
#include <QPushButton>

#include "bench_common.h"
#include "benchmarks.h"

namespace rastel::bench {

namespace {

struct SearchRun {
    double wall, bus;
    std::uint64_t steps;
};

// type: the kernel tuner type's number, nullptr: the FI1216 module.
SearchRun SearchBand3(const char* busClock, const char* type = nullptr) {
    Sim sim(busClock, "", "spin", type);
    StationSettings settings;
    if (type) settings.tuner.type = FindTunerType(type).Type;
    Window w(sim.bus(), settings);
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
        const char* type;
    } buses[] = {{"100000", "search 100 kHz", "<= 1.05", nullptr},
                 {"400000", "search 400 kHz", "<= 1.25", nullptr},
                 {"100000", "search 100k type 38", "<= 1.05", "38"},
                 {"400000", "search 400k type 38", "<= 1.25", "38"}};
    for (const auto& b : buses) {
        std::vector<double> ratios, extra;
        std::uint64_t steps = 0;
        double busPerStep = 0;
        for (int i = 0; i < runs; ++i) {
            const SearchRun r = SearchBand3(b.clock, b.type);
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
