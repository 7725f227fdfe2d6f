#include "app/idle_poller.h"

#include <algorithm>

namespace rastel {

IdlePoller::IdlePoller(QObject* parent) : QObject(parent) {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &IdlePoller::Fire);
}

void IdlePoller::Install(Handler handler) {
    handler_ = std::move(handler);
    Update();
}

void IdlePoller::SetMode(Mode mode, std::chrono::milliseconds frame) {
    mode_ = mode;
    frame_ = frame;
    if (mode_ == Mode::Frame) timer_.setInterval(frame_);
}

void IdlePoller::Shutdown() {
    shutDown_ = true;
    Update();
}

void IdlePoller::Suspend() {
    ++suspended_;
    Update();
}

void IdlePoller::Resume() {
    if (suspended_ > 0) --suspended_;
    Update();
}

void IdlePoller::Update() {
    const bool wanted = handler_ && !shutDown_ && suspended_ == 0;
    if (wanted && !timer_.isActive()) timer_.start();
    if (!wanted && timer_.isActive()) timer_.stop();
}

void IdlePoller::Fire() {
    if (suspended_ || !handler_) return;
    std::chrono::milliseconds wait{0};
    {
        Suspension whileRunning(this);
        // A pass through the event loop costs a few microseconds, as much as
        // a status read on a fast bus: the handler runs again for as long as
        // one read takes on a 100 kHz bus, so input waits no longer than it
        // would there, and the bus is not left idle between reads.
        const auto burstEnds = std::chrono::steady_clock::now() + kBurst;
        do {
            wait = handler_();
        } while (mode_ == Mode::Continuous && wait.count() == 0 && !shutDown_ &&
                 std::chrono::steady_clock::now() < burstEnds);
    }
    if (wait.count() < 0) wait = std::chrono::milliseconds{0};
    if (mode_ == Mode::Frame) wait = std::max(wait, frame_);
    timer_.setInterval(wait);
    Update();
}

}  // namespace rastel
