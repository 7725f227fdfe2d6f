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

    // What an idle window costs the processor, each way of polling: on a bus
    // with no time of its own (all of it is the program's), and on a 100 kHz
    // adapter that lets the processor sleep while it transfers.
    const struct {
        const char* clock;
        IdlePoller::Mode mode;
        const char* figure;
    } costs[] = {
        {"0", IdlePoller::Mode::Continuous, "idle CPU continuous"},
        {"0", IdlePoller::Mode::Frame, "idle CPU frame"},
        {"100000", IdlePoller::Mode::Continuous, "idle CPU cont. 100k"},
        {"100000", IdlePoller::Mode::Frame, "idle CPU frame 100k"},
    };
    for (const auto& c : costs) {
        std::vector<double> shares;
        double rate = 0;
        for (int i = 0; i < runs; ++i) {
            Sim sim(c.clock, "", "sleep");
            Window w(sim.bus());
            w.poller.SetMode(c.mode, std::chrono::milliseconds(16));
            RunLoop(std::chrono::milliseconds(200));
            sim.Counters(true);
            const double cpu = CpuSeconds();
            const auto started = std::chrono::steady_clock::now();
            RunLoop(std::chrono::milliseconds(1000));
            const double wall = Seconds(std::chrono::steady_clock::now() - started);
            shares.push_back((CpuSeconds() - cpu) / wall);
            rate = sim.Counters().Reads / wall;
        }
        char detail[160];
        std::snprintf(detail, sizeof detail, "share of one core; %.0f status reads/s", rate);
        Report(c.figure, Summarize(shares), "-", detail);
    }
}

}  // namespace rastel::bench
