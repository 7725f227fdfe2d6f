// The idle poll: status reads a second while nothing else happens, against
// what the bus allows (one read: start, two 9-bit bytes, stop: 20 bits).
#include "bench_common.h"
#include "benchmarks.h"

namespace rastel::bench {

void BenchIdle(int runs) {
    const struct {
        const char* clock;
        double hz;
        const char* figure;
    } buses[] = {{"100000", 100000, "idle poll 100 kHz"}, {"400000", 400000, "idle poll 400 kHz"}};
    for (const auto& b : buses) {
        std::vector<double> ratios;
        double rate = 0;
        for (int i = 0; i < runs; ++i) {
            Sim sim(b.clock);
            Window w(sim.bus());
            RunEvents(std::chrono::milliseconds(200));
            sim.Counters(true);
            const auto started = std::chrono::steady_clock::now();
            RunEvents(std::chrono::milliseconds(1000));
            const double wall = Seconds(std::chrono::steady_clock::now() - started);
            rate = sim.Counters().Reads / wall;
            ratios.push_back(rate / (b.hz / 20));
        }
        char detail[160];
        std::snprintf(detail, sizeof detail, "reads / bus-bound rate; %.0f reads/s of %.0f", Summarize(ratios).median * b.hz / 20,
                      b.hz / 20);
        Report(b.figure, Summarize(ratios), ">= 0.95", detail);
    }
}

}  // namespace rastel::bench
