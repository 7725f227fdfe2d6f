// The picture window on the simulated picture at 768x576 (PAL's square
// pixels, the window's picture at its own size) and 50 fields a second from
// 25 frames: the fields shown a second, the time from a field's arrival to
// its paint, what it costs the processor in each deinterlacing mode (the
// feed's thread making, judging and deinterlacing each frame, the window
// drawing each field), and a search with the window open against the bus
// time it needs.
#include <QLayout>
#include <QPushButton>
#include <algorithm>

#include "app/picture_window.h"
#include "bench_common.h"
#include "benchmarks.h"

namespace rastel::bench {

namespace {

constexpr const char* kStations = "175.25";

constexpr int kWidth = 768, kHeight = 576;

void OpenPicture(Window& w, int width = kWidth, int height = kHeight) {
    w.station.SetPictureSource([&w, width, height] {
        return std::make_unique<SimulatedSource>(std::vector<double>{175.25}, w.station.TuningForPicture(), width, height);
    });
    w.form.OpenPicture();
    // The picture at its own size: nothing to scale.
    PictureWindow& picture = w.form.Picture();
    for (int i = 0; i < 3 && picture.View().size() != QSize(width, height); ++i) {
        picture.layout()->activate();
        picture.resize(picture.size() - picture.View().size() + QSize(width, height));
        RunLoop(std::chrono::milliseconds(50));
    }
    RunLoop(std::chrono::milliseconds(300 + PictureScaler::kStillAfterMs));
}

const char* FilterName(PictureScaler::Filter f) {
    switch (f) {
        case PictureScaler::Filter::None: return "drawn as it is";
        case PictureScaler::Filter::Bilinear: return "scaled bilinear";
        case PictureScaler::Filter::Cubic: return "scaled cubic";
    }
    return "";
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

void BenchPicture(int runs) {
    // At a station (the bars and the moving bar) in each mode, and between
    // stations (noise, which the feed makes and the window draws alike, but
    // which compresses nothing).
    const struct {
        double mhz;
        DeinterlaceMode mode;
        const char* figure;
        const char* goal;
    } places[] = {{175.25, DeinterlaceMode::Bob, "picture CPU, bob", "<= 0.15"},
                  {175.25, DeinterlaceMode::Weave, "picture CPU, weave", "<= 0.15"},
                  {175.25, DeinterlaceMode::Adaptive, "picture CPU, adaptive", "<= 0.15"},
                  {300.0, DeinterlaceMode::Adaptive, "picture CPU, noise", "<= 0.15"}};
    std::vector<double> delays95, delaysMax, fieldsShown;
    for (const auto& place : places) {
        std::vector<double> shares;
        std::size_t fields = 0;
        const char* filter = "";
        for (int i = 0; i < runs; ++i) {
            Sim sim("0", kStations, "sleep");
            StationSettings settings;
            settings.picture.deinterlace = place.mode;
            Window w(sim.bus(), settings);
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
            fields = delays.size();
            filter = FilterName(w.form.Picture().View().Scaler().LastFilter());
            fieldsShown.push_back(static_cast<double>(delays.size()) / wall);
        }
        char detail[200];
        std::snprintf(detail, sizeof detail, "of one core, the whole process, at %dx%d (%s); %zu fields painted in 2 s", kWidth,
                      kHeight, filter, fields);
        Report(place.figure, Summarize(shares), place.goal, detail);
    }
    char detail[200];
    std::snprintf(detail, sizeof detail, "each field painted once, a second, in every mode's runs (25 frames a second)");
    Report("picture fields shown", Summarize(fieldsShown), ">= 49", detail);
    std::snprintf(detail, sizeof detail,
                  "ms from a field's arrival to its paint, 95th percentile of each run (largest %.1f ms); "
                  "a frame's later field arrives a field after its earlier",
                  Summarize(delaysMax).max);
    Report("picture paint delay", Summarize(delays95), "<= 20", detail);

    // A window larger than the picture: the cubic filter once it is still,
    // at each field.
    {
        std::vector<double> shares;
        const char* filter = "";
        for (int i = 0; i < runs; ++i) {
            Sim sim("0", kStations, "sleep");
            Window w(sim.bus());
            w.poller.Suspend();
            w.form.Tuner().TuneTo(175.25);
            OpenPicture(w);
            PictureWindow& picture = w.form.Picture();
            picture.resize(picture.size() - picture.View().size() + QSize(1024, 768));
            RunLoop(std::chrono::milliseconds(300 + PictureScaler::kStillAfterMs));
            const double cpu = CpuSeconds();
            const auto started = std::chrono::steady_clock::now();
            RunLoop(std::chrono::milliseconds(2000));
            shares.push_back((CpuSeconds() - cpu) / Seconds(std::chrono::steady_clock::now() - started));
            filter = FilterName(picture.View().Scaler().LastFilter());
        }
        char detail[200];
        std::snprintf(detail, sizeof detail, "of one core, bob, the picture %s at each field once the window is still", filter);
        Report("picture CPU, 1024x768", Summarize(shares), "<= 0.50", detail);
    }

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
