#include "bus_timing.h"

#include <sys/prctl.h>
#include <time.h>

namespace rastel::sim {

BusTiming::BusTiming(double clockHz, bool spin) : clockHz_(clockHz), spin_(spin) {
    // The kernel's default timer slack (50 us) would stretch every emulated
    // transfer; the timed bus asks for the precision a bus clock has.
    if (clockHz_ > 0 && !spin_) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

std::uint64_t BusTiming::Nanos(const TI2CRequest& r) const {
    if (clockHz_ <= 0) return 0;
    std::uint64_t bits = 2;
    if (r.WriteCount) bits += 9 * (1 + static_cast<std::uint64_t>(r.WriteCount));
    if (r.ReadCount) bits += 9 * (1 + static_cast<std::uint64_t>(r.ReadCount)) + (r.WriteCount ? 1 : 0);
    return static_cast<std::uint64_t>(bits * 1e9 / clockHz_);
}

void BusTiming::Wait(std::uint64_t nanos, std::chrono::steady_clock::time_point started) const {
    if (!nanos) return;
    const auto deadline = started + std::chrono::nanoseconds(nanos);
    // Sleep through most of it, then spin the last stretch: a sleep alone
    // wakes late by the scheduler's latency, which would make the bus look
    // slower than it is.
    constexpr auto kSpinMargin = std::chrono::microseconds(40);
    const auto now = std::chrono::steady_clock::now();
    if (!spin_ && deadline - now > kSpinMargin) {
        const auto nap = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now - kSpinMargin);
        timespec ts{static_cast<time_t>(nap.count() / 1000000000), static_cast<long>(nap.count() % 1000000000)};
        nanosleep(&ts, nullptr);
    }
    while (std::chrono::steady_clock::now() < deadline) {
    }
}

}  // namespace rastel::sim
