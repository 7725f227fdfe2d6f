// How the station search spends its time: a full upward search across band 3
// at 62.5 kHz steps with no transmitter, in the real window on the offscreen
// platform, on the simulated tuner with no bus delay and at 100 and 400 kHz.
//
//   build/bin/search_bench [repetitions]
#include <dlfcn.h>
#include <stdlib.h>

#include <QApplication>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <string>

#include "sim/sim_stats.h"
#include "app/idle_poller.h"
#include "app/look.h"
#include "app/qt_dialogs.h"
#include "app/tform1.h"
#include "bus/i2cdll32.h"

namespace {

struct Result {
    double wallSeconds;
    double busSeconds;
    std::uint64_t writes;
};

Result SearchBand3(const char* busClock) {
    ::setenv("RASTEL_SIM_BUSCLOCK", busClock, 1);
    ::setenv("RASTEL_SIM_STATIONS", "", 1);
    rastel::I2cdll32 bus;  // a fresh load, so the simulator takes the new clock
    if (!bus.OpenI2CBus(RASTEL_SIM_PATH)) std::exit(2);
    void* sim = dlopen(RASTEL_SIM_PATH, RTLD_NOW | RTLD_NOLOAD);
    auto stats = reinterpret_cast<RastelSimStatsFunc>(dlsym(sim, RASTEL_SIM_STATS_ENTRY));

    rastel::IdlePoller poller;
    rastel::QtDialogs dialogs(&poller);
    rastel::EngVer english;
    rastel::TForm1 form(bus, dialogs, poller, english, std::nullopt);
    form.FormCreate();
    form.show();
    QApplication::processEvents();
    poller.Suspend();  // the idle poll would add its own bus time
    form.Core().ChooseBand(3);
    QApplication::processEvents();

    stats(nullptr, 1);
    const auto started = std::chrono::steady_clock::now();
    form.cbScanUp->click();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RastelSimCounters c{};
    stats(&c, 0);
    dlclose(sim);
    return {wall, c.BusNanos / 1e9, c.Writes};
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
    ::setenv("XDG_CONFIG_DIRS", "/nonexistent", 1);
    QApplication app(argc, argv);
    rastel::SetUpLook();
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    std::printf("full upward search across band 3, 62.5 kHz steps, no transmitter\n");
    double best = 1e9;
    std::uint64_t steps = 0;
    for (int i = 0; i < repetitions; ++i) {
        const Result r = SearchBand3("0");
        best = std::min(best, r.wallSeconds);
        steps = r.writes;
    }
    std::printf("no bus delay: %llu tunes in %.1f ms, %.1f us of software time per step\n",
                static_cast<unsigned long long>(steps), best * 1e3, best / steps * 1e6);

    for (const char* clock : {"100000", "400000"}) {
        double bestRatio = 1e9;
        Result kept{};
        for (int i = 0; i < repetitions; ++i) {
            const Result r = SearchBand3(clock);
            if (r.wallSeconds / r.busSeconds < bestRatio) {
                bestRatio = r.wallSeconds / r.busSeconds;
                kept = r;
            }
        }
        std::printf("%3d kHz bus: wall %.3f s, bus %.3f s (%.3f ms a step), ratio %.3f\n", std::atoi(clock) / 1000,
                    kept.wallSeconds, kept.busSeconds, kept.busSeconds / kept.writes * 1e3, bestRatio);
    }
    return 0;
}
