#pragma once
// What every part of the benchmark shares: the simulated tuner loaded with
// the settings of one run, the real window on it, and the summary of runs.
#include <QApplication>
#include <chrono>
#include <string>
#include <vector>

#include "app/idle_poller.h"
#include "app/qt_dialogs.h"
#include "app/tform1.h"
#include "bus/i2cdll32.h"
#include "lang/eng_ver.h"
#include "sim/sim_stats.h"

namespace rastel::bench {

struct Spread {
    double median = 0, min = 0, max = 0;
};
Spread Summarize(std::vector<double> values);

// The simulator, freshly loaded so that it takes these settings, waiting out
// each transfer's bus time by spinning: the machine's timer does not count.
class Sim {
public:
    // busWait "sleep" waits as a kernel's interrupt-driven adapter lets the
    // processor rest, "spin" as a bit-banged bus keeps it busy.
    // tunerType: the kernel type it plays (Type=), nullptr: the FI1216 module.
    explicit Sim(const char* busClockHz, const char* stations = "", const char* busWait = "spin",
                 const char* tunerType = nullptr);
    ~Sim();
    Bus& bus() { return bus_; }
    RastelSimCounters Counters(bool reset = false);

private:
    I2cdll32 bus_;
    void* handle_ = nullptr;
    RastelSimStatsFunc stats_ = nullptr;
};

// The real window on a bus, after its creation sequence, shown.
struct Window {
    explicit Window(Bus& bus, const StationSettings& settings = {});
    IdlePoller poller;
    QtDialogs dialogs{&poller};
    EngVer english;
    Station station;
    TForm1 form;
};

double Seconds(std::chrono::steady_clock::duration d);
// Lets events run for this long, without a pause of its own.
void RunEvents(std::chrono::milliseconds howLong);
// The same in an event loop of the program's kind, which sleeps when nothing
// is to be done.
void RunLoop(std::chrono::milliseconds howLong);
// The process's processor time so far.
double CpuSeconds();

// One line of the report.
void Report(const char* figure, const Spread& s, const char* goal, const std::string& detail);

}  // namespace rastel::bench
