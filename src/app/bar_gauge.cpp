#include "app/bar_gauge.h"

#include "app/gauge_percent.h"

#include <QPainter>
#include <algorithm>

namespace rastel {

namespace {
const QColor kNavy(0, 0, 128);
}

BarGauge::BarGauge(int minValue, int maxValue, QWidget* parent)
    : QWidget(parent), min_(minValue), max_(maxValue), value_(minValue) {}

void BarGauge::SetValue(int value) {
    value = std::clamp(value, min_, max_);
    if (value == value_) return;
    const int before = Percent();
    value_ = value;
    if (Percent() != before) update();  // what is drawn depends only on the percentage
}

int BarGauge::Percent() const { return GaugePercent(value_, min_, max_); }

void BarGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    p.fillRect(rect(), Qt::white);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect filled(inner.left(), inner.top(), inner.width() * Percent() / 100, inner.height());
    p.fillRect(filled, kNavy);

    // The text reads black on white and white on navy where the bar passes under it.
    p.setFont(font());
    p.setPen(Qt::black);
    p.drawText(inner, Qt::AlignCenter, Text());
    p.setClipRect(filled);
    p.setPen(Qt::white);
    p.drawText(inner, Qt::AlignCenter, Text());
}

}  // namespace rastel
