/*
 * Shared helpers of the benchmark. Sim sets the simulator's environment variables before the bus
 * loads the library, then takes a second handle on that loaded library to reach its statistics
 * entry. Window builds and shows the real form on a bus. The remaining functions run events for a
 * set time, read process CPU time, and summarize and print runs.
 */
#include "bench_common.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <time.h>
#include <algorithm>
#include <cstdio>

namespace rastel::bench {

Spread Summarize(std::vector<double> values) {
    // Empty input gives a Spread of all zeros.
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // Even counts average the two middle values: {1, 2, 3, 9} gives (2 + 3) / 2 = 2.5, while {1,
    // 2, 9} gives 2.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

Sim::Sim(const char* busClockHz, const char* stations, const char* busWait, const char* tunerType) {
    if (tunerType) {
        ::setenv("RASTEL_SIM_TYPE", tunerType, 1);
    } else {
        ::unsetenv("RASTEL_SIM_TYPE");
    }
    ::setenv("RASTEL_SIM_BUSCLOCK", busClockHz, 1);
    ::setenv("RASTEL_SIM_BUSWAIT", busWait, 1);
    ::setenv("RASTEL_SIM_STATIONS", stations, 1);
    ::unsetenv("RASTEL_SIM_LOG");
    if (!bus_.OpenI2CBus(RASTEL_SIM_PATH)) {
        std::fprintf(stderr, "rastel_bench: cannot load %s\n", RASTEL_SIM_PATH);
        std::exit(2);
    }
    // RTLD_NOLOAD only returns a handle to the library the bus already loaded, adding a reference
    // that the destructor drops.
    handle_ = dlopen(RASTEL_SIM_PATH, RTLD_NOW | RTLD_NOLOAD);
    stats_ = reinterpret_cast<RastelSimStatsFunc>(dlsym(handle_, RASTEL_SIM_STATS_ENTRY));
    if (!stats_) std::exit(2);
}

Sim::~Sim() {
    if (handle_) dlclose(handle_);  // the bus's own handle unloads it for good
}

RastelSimCounters Sim::Counters(bool reset) {
    RastelSimCounters c{};
    stats_(&c, reset ? 1 : 0);
    return c;
}

Window::Window(Bus& bus, const StationSettings& settings)
    : station(bus, dialogs, settings), form(station, poller, english, std::nullopt) {
    form.FormCreate();
    form.show();
    QApplication::processEvents();
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void RunEvents(std::chrono::milliseconds howLong) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < howLong.count()) {
        // The remaining milliseconds cap each call, so processing stops close to the deadline.
        QApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(howLong.count() - t.elapsed()));
    }
}

void RunLoop(std::chrono::milliseconds howLong) {
    QEventLoop loop;
    // The loop blocks waiting for events until the single-shot timer quits it.
    QTimer::singleShot(howLong, &loop, &QEventLoop::quit);
    loop.exec();
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Seconds and nanoseconds combine, so 2 s and 500000000 ns give 2.5.
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

void Report(const char* figure, const Spread& s, const char* goal, const std::string& detail) {
    std::printf("%-22s %7.3f  (min %.3f, max %.3f)  goal %-8s %s\n", figure, s.median, s.min, s.max, goal,
                detail.c_str());
    std::fflush(stdout);
}

}  // namespace rastel::bench
