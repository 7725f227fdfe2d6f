#pragma once
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace rastel {

// Runs the idle handler whenever the event queue is empty, back to back, as a
// zero-interval timer; a handler that asks for a wait is called again after
// it. It never runs re-entrantly: it is suspended while the handler itself
// runs, while any modal box is open and during a station search, whose own
// event processing would otherwise fire it too.
class IdlePoller : public QObject {
    Q_OBJECT
public:
    explicit IdlePoller(QObject* parent = nullptr);

    // The handler returns how long to wait before its next call (zero: as
    // soon as the queue is empty again).
    using Handler = std::function<std::chrono::milliseconds()>;
    // How long one pass may call the handler back to back before the event
    // loop runs again: a status read's time on a 100 kHz bus.
    static constexpr std::chrono::microseconds kBurst{200};
    void Install(Handler handler);
    // How the status is polled when nothing else happens: back to back (the
    // default), or once per display frame, which is all the needle can show
    // and leaves the processor (and a bit-banged bus) idle in between.
    enum class Mode { Continuous, Frame };
    void SetMode(Mode mode, std::chrono::milliseconds frame);
    void Shutdown();  // for good: the window is closing

    void Suspend();
    void Resume();

    // Suspends for the lifetime of the object.
    class Suspension {
    public:
        explicit Suspension(IdlePoller* poller) : poller_(poller) {
            if (poller_) poller_->Suspend();
        }
        ~Suspension() {
            if (poller_) poller_->Resume();
        }
        Suspension(const Suspension&) = delete;
        Suspension& operator=(const Suspension&) = delete;

    private:
        IdlePoller* poller_;
    };

private:
    void Fire();
    void Update();

    QTimer timer_;
    Handler handler_;
    Mode mode_ = Mode::Continuous;
    std::chrono::milliseconds frame_{16};
    int suspended_ = 0;
    bool shutDown_ = false;
};

}  // namespace rastel
