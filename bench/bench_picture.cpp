// The picture window on the simulated picture at 720x576 and 25 frames a
// second: what it costs the processor (the feed's thread making and judging
// each frame, the window drawing it), the time from a frame's arrival to its
// paint, and a search with the window open against the bus time it needs.
#include <QPushButton>
#include <algorithm>

#include "app/picture_window.h"
#include "bench_common.h"
#include "benchmarks.h"

namespace rastel::bench {

namespace {

constexpr const char* kStations = "175.25";

void OpenPicture(Window& w) {
    w.station.SetPictureSource([&w] {
        return std::make_unique<SimulatedSource>(std::vector<double>{175.25}, w.station.TuningForPicture(), 720, 576);
    });
    w.form.OpenPicture();
    w.form.Picture().resize(760, 700);  // the frame at about its own size
    RunLoop(std::chrono::milliseconds(300));
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

void BenchPicture(int runs) {
    // At a station (the bars) and between stations (noise, which the feed
    // makes and the window draws alike, but which compresses nothing).
    const struct {
        double mhz;
        const char* figure;
    } places[] = {{175.25, "picture CPU, bars"}, {300.0, "picture CPU, noise"}};
    std::vector<double> delays95, delaysMax;
    std::size_t frames = 0;
    for (const auto& place : places) {
        std::vector<double> shares;
        for (int i = 0; i < runs; ++i) {
            Sim sim("0", kStations, "sleep");
            Window w(sim.bus());
            w.poller.Suspend();  // the window's own idle poll is measured elsewhere
            w.form.Tuner().TuneTo(place.mhz);
            OpenPicture(w);
            std::vector<double>& delays = w.form.Picture().View().PaintDelaysMs();
            delays.clear();
            const double cpu = CpuSeconds();
            const auto started = std::chrono::steady_clock::now();
            RunLoop(std::chrono::milliseconds(2000));
            const double wall = Seconds(std::chrono::steady_clock::now() - started);
            shares.push_back((CpuSeconds() - cpu) / wall);
            delays95.push_back(Percentile(delays, 0.95));
            delaysMax.push_back(Percentile(delays, 1.0));
            frames = delays.size();
        }
        char detail[160];
        std::snprintf(detail, sizeof detail, "of one core, the whole process; %zu frames painted in 2 s", frames);
        Report(place.figure, Summarize(shares), "<= 0.10", detail);
    }
    char detail[160];
    std::snprintf(detail, sizeof detail, "ms from a frame's arrival to its paint, 95th percentile of each run (largest %.1f ms)",
                  Summarize(delaysMax).max);
    Report("picture paint delay", Summarize(delays95), "<= 40", detail);

    // The search's steps beside the frames: band 3 at 100 kHz, each run once
    // without the picture and once with it, so that both meet the same load
    // of the machine.
    std::vector<double> with, without;
    for (int i = 0; i < runs; ++i) {
        for (const bool picture : {false, true}) {
            Sim sim("100000", kStations);
            Window w(sim.bus());
            w.poller.Suspend();
            w.form.Tuner().PressBandButton(3);
            if (picture) OpenPicture(w);
            sim.Counters(true);
            const auto started = std::chrono::steady_clock::now();
            w.form.cbScanUp->click();
            const double wall = Seconds(std::chrono::steady_clock::now() - started);
            (picture ? with : without).push_back(wall / (sim.Counters().BusNanos / 1e9));
        }
    }
    std::snprintf(detail, sizeof detail, "wall / bus time, the picture window open and live; %.3f without it in the same runs",
                  Summarize(without).median);
    Report("search 100k, picture", Summarize(with), "<= 1.05", detail);
}

}  // namespace rastel::bench
