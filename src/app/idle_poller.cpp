#include "app/idle_poller.h"

namespace rastel {

IdlePoller::IdlePoller(QObject* parent) : QObject(parent) {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &IdlePoller::Fire);
}

void IdlePoller::Install(Handler handler) {
    handler_ = std::move(handler);
    Update();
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
        wait = handler_();
    }
    if (wait.count() < 0) wait = std::chrono::milliseconds{0};
    timer_.setInterval(wait);
    Update();
}

}  // namespace rastel
