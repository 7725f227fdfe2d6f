/*
 * Draws a half-disc dial in a settable background colour with a needle for a value clamped to its
 * range. The needle's angle comes from the whole percentage GaugePercent gives, and changes to
 * value or colour repaint only when something differs.
 */
#include "app/needle_gauge.h"

#include "app/gauge_percent.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace rastel {

// The starting value is clamped like later ones, so the needle never points outside the dial.
NeedleGauge::NeedleGauge(int minValue, int maxValue, int value, QWidget* parent)
    : QWidget(parent), min_(minValue), max_(maxValue), value_(std::clamp(value, minValue, maxValue)) {}

void NeedleGauge::SetValue(int value) {
    value = std::clamp(value, min_, max_);
    if (value == value_) return;
    value_ = value;
    update();
}

void NeedleGauge::SetBackColor(const QColor& color) {
    if (color == back_) return;
    back_ = color;
    update();
}

int NeedleGauge::Percent() const { return GaugePercent(value_, min_, max_); }

void NeedleGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The disc is twice the widget's height, so its upper half exactly fills the widget; the
    // half-pixel offset keeps the one-pixel outline sharp.
    const QRectF disc(0.5, 0.5, width() - 1.0, 2.0 * height() - 2.0);  // its upper half fills the widget
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(back_);
    // Angles are in sixteenths of a degree: 0 to 180 times 16 draws the upper half.
    p.drawChord(disc, 0, 180 * 16);

    // A value of zero draws the dial with no needle.
    if (value_ == 0) return;
    // The angle runs from the left. At 0% the angle is 0 and the tip lies left of centre; at 50%
    // it is pi/2, pointing straight up; at 100% it points right. The tip reaches 95% of the
    // radius.
    const double angle = Percent() / 100.0 * std::numbers::pi;
    const QPointF centre = disc.center();
    const QPointF tip(centre.x() - std::cos(angle) * disc.width() / 2.0 * 0.95,
                      centre.y() - std::sin(angle) * disc.height() / 2.0 * 0.95);
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(centre, tip);
}

}  // namespace rastel
