#pragma once
#include <chrono>
#include <functional>

namespace rastel {

// After a transfer-error box has been closed, the program makes no transfer
// of its own for one second: no idle poll, no search step, no correction step.
// A tuner that stops answering fails every transfer, and without this pause
// the next box would open the moment the last one closed, so no input could
// ever reach STOP, Esc or the close box. The user's own actions (a step
// button, the channel list) still transfer at once.
class TransferPause {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kLength{1000};

    explicit TransferPause(Clock clock = std::chrono::steady_clock::now) : clock_(std::move(clock)) {}

    // A transfer-error box has just been closed.
    void Begin() { until_ = clock_() + kLength; }

    // How long the program's own transfers must still wait; zero when they may go on.
    std::chrono::milliseconds Remaining() const {
        const auto left = until_ - clock_();
        if (left <= left.zero()) return std::chrono::milliseconds::zero();
        // Rounded up, so a caller that waits this long finds the pause over.
        return std::chrono::ceil<std::chrono::milliseconds>(left);
    }

private:
    Clock clock_;
    std::chrono::steady_clock::time_point until_{};
};

}  // namespace rastel
