#pragma once
#include <QColor>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QScrollBar;

namespace rastel {

class BarGauge;
class NeedleGauge;

// The controls that show the tuner's state. While a search runs they follow
// at the screen's frame rate instead of at every step: painting thousands of
// frames a second would slow the search down to the painting.
class PacedDisplay {
public:
    struct Controls {
        QLabel* frequency;
        BarGauge* bar;
        QScrollBar* scroll;
        QComboBox* channel;
        NeedleGauge* needle;
    };
    // paced says whether a search runs now.
    PacedDisplay(Controls controls, std::function<bool()> paced, qint64 frameMillis);

    void SetFrequency(const QString& text);
    void SetBar(int value);
    void SetScroll(int position);
    void SetChannel(int line);
    void SetNeedle(int value);
    void SetNeedleColor(const QColor& color);

    // Shows what waits, when a frame is due (every call when not paced).
    void FlushIfDue();
    void Flush();

private:
    void Changed();

    Controls controls_;
    std::function<bool()> paced_;
    qint64 frameMillis_;
    QElapsedTimer frameClock_;
    struct Pending {
        std::optional<QString> frequency;
        std::optional<int> bar, scroll, channel, needle;
        std::optional<QColor> color;
    } pending_;
};

}  // namespace rastel
