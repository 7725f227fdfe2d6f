// Input while the idle poll runs: from a Right key on the focused scroll bar
// to its programming message on the bus, 200 presses on a 100 kHz bus.
#include <QKeyEvent>
#include <QScrollBar>

#include "bench_common.h"
#include "benchmarks.h"

namespace rastel::bench {

namespace {

// Notes when each programming message has gone over the bus.
class MessageClock : public Bus {
public:
    explicit MessageClock(Bus& inner) : inner_(inner) {}
    bool I2CWrite(std::uint8_t address, std::span<const std::uint8_t> data) override {
        const bool failed = inner_.I2CWrite(address, data);
        if (data.size() == 4) {
            last = std::chrono::steady_clock::now();
            ++messages;
        }
        return failed;
    }
    bool I2CWriteRead(std::uint8_t address, std::span<const std::uint8_t> data, std::uint8_t* buffer,
                      std::uint16_t count) override {
        return inner_.I2CWriteRead(address, data, buffer, count);
    }
    std::chrono::steady_clock::time_point last;
    std::uint64_t messages = 0;

private:
    Bus& inner_;
};

// One set of presses: the median and the worst, in ms.
std::pair<double, double> PressRun(int presses) {
    Sim sim("100000");
    MessageClock bus(sim.bus());
    Window w(bus);
    w.form.sbFreq->setFocus();
    RunEvents(std::chrono::milliseconds(200));
    std::vector<double> millis;
    for (int i = 0; i < presses; ++i) {
        RunEvents(std::chrono::milliseconds(2 + i % 3));  // the poll in its stride, at varying points
        const std::uint64_t before = bus.messages;
        const auto pressed = std::chrono::steady_clock::now();
        QApplication::postEvent(w.form.sbFreq, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
        QApplication::postEvent(w.form.sbFreq, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier));
        while (bus.messages == before && std::chrono::steady_clock::now() - pressed < std::chrono::seconds(1)) {
            QApplication::processEvents(QEventLoop::AllEvents);
        }
        if (bus.messages == before) {
            std::fprintf(stderr, "rastel_bench: a key press sent no message\n");
            std::exit(3);
        }
        millis.push_back(Seconds(bus.last - pressed) * 1e3);
    }
    const Spread s = Summarize(millis);
    return {s.median, s.max};
}

}  // namespace

void BenchInput(int runs) {
    constexpr int kPresses = 200;
    constexpr double kBoundMs = 0.2 + 0.47;  // one status read (20 bits) and one message (47) at 100 kHz
    constexpr double kWorstMs = 16;
    std::vector<double> medians, worsts;
    for (int i = 0; i < runs; ++i) {
        const auto [median, worst] = PressRun(kPresses);
        medians.push_back(median / kBoundMs);
        worsts.push_back(worst / kWorstMs);
    }
    const Spread m = Summarize(medians), w = Summarize(worsts);
    char detail[160];
    std::snprintf(detail, sizeof detail, "median of %d presses / one read and one message: %.3f ms of %.2f", kPresses,
                  m.median * kBoundMs, kBoundMs);
    Report("key to message median", m, "< 1", detail);
    std::snprintf(detail, sizeof detail, "worst of %d presses / 16 ms: %.3f ms", kPresses, w.median * kWorstMs);
    Report("key to message worst", w, "< 1", detail);
}

}  // namespace rastel::bench
