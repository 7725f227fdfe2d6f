// Start-up: from starting the process to the window's first painted frame,
// and the peak memory then, for the real window on the simulator and for a
// bare Qt window of the same size with one label, each in a process of its
// own.
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "app/look.h"
#include "app/qt_export.h"
#include "bench_common.h"
#include "benchmarks.h"

namespace rastel::bench {

namespace {

// CLOCK_MONOTONIC is one clock for the whole system, so the instant a child prints can be
// subtracted from the instant its parent took before forking.
std::int64_t MonotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// VmHWM is the resident set's high-water mark in kB; atol skips the spaces after the tag and stops
// at " kB". Returns 0 if no such line is found.
long PeakKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// Says when the widget's first frame has been painted: after its first paint
// event, once the rest of that frame is done.
class FirstFrame : public QObject {
public:
    explicit FirstFrame(QWidget* w) { w->installEventFilter(this); }
    // The zero-delay timer runs only after the event loop returns from this paint, so the printed
    // instant comes once the whole first frame is done, not when it starts.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // The filter is removed at once, and seen_ stops any later paint in the same pass from
            // scheduling a second report.
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [] {
                // Prints "<nanoseconds> <kilobytes>", the line Launch parses; exiting with 0 is
                // also required, since Launch rejects any other status.
                std::printf("%lld %ld\n", static_cast<long long>(MonotonicNanos()), PeakKilobytes());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        // Returning false lets the paint go through to the widget.
        return false;
    }

private:
    bool seen_ = false;
};

// What main does, up to the window on screen.
int RealWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    SetUpLook();
    EngVer language;
    I2cdll32 bus;
    ::setenv("RASTEL_SIM_BUSCLOCK", "100000", 1);
    ::setenv("RASTEL_SIM_BUSWAIT", "spin", 1);
    // Any failure here returns 2, which Launch reports as no first frame.
    if (!bus.OpenI2CBus(RASTEL_SIM_PATH)) return 2;
    IdlePoller poller;
    QtDialogs dialogs(&poller);
    QtExport frequencyExport;
    Station station(bus, dialogs);
    TForm1 form(station, poller, language, std::nullopt, &frequencyExport);
    if (!form.FormCreate()) return 2;
    FirstFrame frame(&form);
    form.show();
    return QApplication::exec();
}

// The baseline: a window of the same fixed size with one label, so the ratio shows what the real
// window adds.
int BareWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(405, 212);
    QLabel label("175.25 MHz", &window);
    label.move(4, 84);
    FirstFrame frame(&window);
    window.show();
    return QApplication::exec();
}

struct Start {
    double millis;
    double megabytes;
};

Start Launch(const char* self, const char* kind) {
    int out[2];
    if (pipe(out) != 0) std::exit(2);
    // Taken before fork, so the time includes fork, exec, loading and Qt's start.
    const std::int64_t started = MonotonicNanos();
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl(self, self, "--startup-child", kind, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char text[128] = {};
    std::size_t got = 0;
    // Reads until EOF or 127 bytes, keeping the last byte as the terminator for sscanf.
    for (ssize_t n; got + 1 < sizeof text && (n = read(out[0], text + got, sizeof text - 1 - got)) > 0;) got += n;
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    long long at = 0;
    long kb = 0;
    // A missing line, a crash or a non-zero exit ends the whole benchmark with 3.
    if (std::sscanf(text, "%lld %ld", &at, &kb) != 2 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "rastel_bench: the %s window did not report its first frame\n", kind);
        std::exit(3);
    }
    // For example, at - started = 850000000 ns gives 850 ms, and 61440 kB gives 60 MB.
    return {(at - started) / 1e6, kb / 1024.0};
}

}  // namespace

int StartupChild(int argc, char** argv, const char* kind) {
    // Any kind other than "real" runs the bare window.
    return std::strcmp(kind, "real") == 0 ? RealWindow(argc, argv) : BareWindow(argc, argv);
}

void BenchStartup(const char* self, int runs) {
    std::vector<double> times, memory, realTimes, bareTimes, realMem, bareMem;
    for (int i = 0; i < runs; ++i) {
        // Alternating, so that neither is always the one with warm caches.
        const Start a = i % 2 ? Launch(self, "bare") : Launch(self, "real");
        const Start b = i % 2 ? Launch(self, "real") : Launch(self, "bare");
        const Start& real = i % 2 ? b : a;
        const Start& bare = i % 2 ? a : b;
        // Each run's ratio compares a real and bare pair taken back to back: 900 ms against 600 ms
        // gives 1.5, checked against the bound 1.10.
        times.push_back(real.millis / bare.millis);
        memory.push_back(real.megabytes / bare.megabytes);
        realTimes.push_back(real.millis);
        bareTimes.push_back(bare.millis);
        realMem.push_back(real.megabytes);
        bareMem.push_back(bare.megabytes);
    }
    // The medians of the absolute figures only fill the detail text; the reported figures are the
    // ratios.
    const double realMs = Summarize(realTimes).median, bareMs = Summarize(bareTimes).median;
    const double realMb = Summarize(realMem).median, bareMb = Summarize(bareMem).median;
    char detail[160];
    std::snprintf(detail, sizeof detail, "first frame, real / bare window: %.1f ms / %.1f ms", realMs, bareMs);
    Report("start-up time", Summarize(times), "<= 1.10", detail);
    std::snprintf(detail, sizeof detail, "peak memory (VmHWM), real / bare: %.1f MB / %.1f MB", realMb, bareMb);
    Report("start-up memory", Summarize(memory), "<= 1.15", detail);
}

}  // namespace rastel::bench
