#pragma once
#include <QColor>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QScrollBar;

namespace rastel {

class BarGauge;
class NeedleGauge;

// The controls that show the tuner's state. While a search runs, or whoever
// holds a Scope (a stream of remote commands) asks it, they follow at the screen's frame rate instead of at
// every tune: painting thousands of frames a second would slow the tuning
// down to the painting.
class PacedDisplay {
public:
    struct Controls {
        QLabel* frequency;
        BarGauge* bar;
        QScrollBar* scroll;
        QComboBox* channel;
        NeedleGauge* needle;
    };
    // paced says whether the display follows at the frame rate now (a search
    // runs); a Scope says so too, for as long as it lives.
    PacedDisplay(Controls controls, std::function<bool()> paced, qint64 frameMillis);

    class Scope {
    public:
        explicit Scope(PacedDisplay& display) : display_(display) { ++display_.scopes_; }
        ~Scope() { --display_.scopes_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        PacedDisplay& display_;
    };

    void SetFrequency(const QString& text);
    void SetBar(int value);
    void SetScroll(int position);
    void SetChannel(int line);
    void SetNeedle(int value);
    void SetNeedleColor(const QColor& color);
    // The user picked a line in the channel list: a selection still waiting
    // for its frame is older than that pick and must not undo it.
    void DropChannel() { pending_.channel.reset(); }

    // Shows what waits, when a frame is due (every call when not paced).
    void FlushIfDue();
    void Flush();

private:
    void Changed();
    bool Paced() const { return scopes_ > 0 || paced_(); }

    Controls controls_;
    std::function<bool()> paced_;
    qint64 frameMillis_;
    int scopes_ = 0;
    QElapsedTimer frameClock_;
    QTimer dueFrame_;  // shows what waits once its frame is due
    struct Pending {
        std::optional<QString> frequency;
        std::optional<int> bar, scroll, channel, needle;
        std::optional<QColor> color;
    } pending_;
};

}  // namespace rastel
