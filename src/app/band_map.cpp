#include "app/band_map.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "common/format_freq.h"
#include "tuner/tuner.h"

namespace rastel {

namespace {
constexpr int kMargin = 28;
constexpr int kTop = 22;     // room for the station names
constexpr int kBottom = 18;  // room for the frequency scale
constexpr int kPickPixels = 6;
}  // namespace

BandMap::BandMap(QWidget* parent) : QWidget(parent), low_(kTunerLowest), high_(kTunerHighest) {
    setMouseTracking(true);
    setMinimumSize(400, 140);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    repaint_.setSingleShot(true);
    repaint_.setInterval(40);
    repaint_.callOnTimeout(this, [this] { update(); });
}

void BandMap::Clear() {
    samples_.clear();
    stations_.clear();
    update();
}

void BandMap::AddSample(const SurveySample& sample) {
    samples_.push_back(sample);
    if (!repaint_.isActive()) repaint_.start();
}

void BandMap::SetStations(const std::vector<SurveyStation>& stations) {
    stations_ = stations;
    // The map's text for a screen reader: the stations it marks.
    QStringList names;
    for (const SurveyStation& s : stations_) names << QString::fromStdString(s.Name() + " " + FormatFreq(s.mhz) + " MHz");
    setAccessibleDescription(names.isEmpty() ? tr("No stations") : tr("Stations: %1").arg(names.join(", ")));
    update();
}

void BandMap::ShowRange(double low, double high) {
    low_ = low;
    high_ = high;
    update();
}

QRect BandMap::Plot() const { return rect().adjusted(kMargin, kTop, -8, -kBottom); }

double BandMap::XToMHz(int x) const {
    const QRect p = Plot();
    return low_ + (high_ - low_) * (x - p.left()) / std::max(1, p.width());
}

int BandMap::MHzToX(double mhz) const {
    const QRect p = Plot();
    return p.left() + static_cast<int>(std::lround((mhz - low_) / (high_ - low_) * p.width()));
}

// Level 4 (the window's upper edge) at the top, 0 at the bottom; readings
// beyond the scale (ADC 5 to 7) below it.
int BandMap::LevelToY(int level) const {
    const QRect p = Plot();
    const int clamped = std::clamp(level, -1, 4);
    return p.bottom() - (clamped + 1) * p.height() / 5;
}

void BandMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect p = Plot();
    painter.fillRect(p, QColor(250, 250, 250));

    // Per pixel column: lock seen, and the last reading there.
    const int columns = std::max(1, p.width() + 1);
    std::vector<signed char> level(static_cast<std::size_t>(columns), -2);
    std::vector<bool> locked(static_cast<std::size_t>(columns), false);
    for (const SurveySample& s : samples_) {
        const int x = MHzToX(s.mhz) - p.left();
        if (x < 0 || x >= columns) continue;
        level[static_cast<std::size_t>(x)] = static_cast<signed char>(std::clamp(AfcLevel(s.status), -1, 4));
        if (IsLocked(s.status)) locked[static_cast<std::size_t>(x)] = true;
    }
    for (int x = 0; x < columns; ++x) {
        if (locked[static_cast<std::size_t>(x)]) painter.fillRect(p.left() + x, p.top(), 1, p.height(), QColor(200, 235, 200));
    }
    painter.setPen(QColor(220, 220, 220));
    for (int l = -1; l <= 4; ++l) painter.drawLine(p.left(), LevelToY(l), p.right(), LevelToY(l));
    painter.setPen(QColor(120, 120, 120));
    painter.drawText(QRect(0, LevelToY(2) - 8, kMargin - 4, 16), Qt::AlignRight | Qt::AlignVCenter, "2");
    painter.drawText(QRect(0, LevelToY(0) - 8, kMargin - 4, 16), Qt::AlignRight | Qt::AlignVCenter, "0");
    painter.drawText(QRect(0, LevelToY(4) - 8, kMargin - 4, 16), Qt::AlignRight | Qt::AlignVCenter, "4");

    painter.setPen(QPen(QColor(0, 0, 128), 1));
    QPoint previous;
    bool have = false;
    for (int x = 0; x < columns; ++x) {
        const int l = level[static_cast<std::size_t>(x)];
        if (l < -1) continue;
        const QPoint point(p.left() + x, LevelToY(l));
        if (have) painter.drawLine(previous, point);
        previous = point;
        have = true;
    }

    // The frequency scale: a tick every 50 MHz (10 within one band's width).
    const double span = high_ - low_;
    const double tick = span > 300 ? 50 : span > 100 ? 20 : 10;
    painter.setPen(QColor(90, 90, 90));
    for (double f = std::ceil(low_ / tick) * tick; f <= high_; f += tick) {
        const int x = MHzToX(f);
        painter.drawLine(x, p.bottom(), x, p.bottom() + 3);
        painter.drawText(QRect(x - 30, p.bottom() + 3, 60, kBottom - 3), Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromStdString(FormatFreq(f)));
    }

    // Each station's line, and its name where it does not run into the one before.
    painter.setPen(QColor(200, 0, 0));
    int labelsEnd = 0;
    for (const SurveyStation& s : stations_) {
        const int x = MHzToX(s.mhz);
        if (x < p.left() || x > p.right()) continue;
        painter.drawLine(x, p.top(), x, p.bottom());
        const QString name = QString::fromStdString(s.Name());
        const int half = painter.fontMetrics().horizontalAdvance(name) / 2 + 2;
        if (x - half < labelsEnd) continue;
        painter.drawText(QRect(x - half, 2, 2 * half, kTop - 4), Qt::AlignHCenter | Qt::AlignBottom, name);
        labelsEnd = x + half;
    }
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(p);
}

const SurveyStation* BandMap::StationAt(int x) const {
    const SurveyStation* best = nullptr;
    int distance = kPickPixels + 1;
    for (const SurveyStation& s : stations_) {
        const int d = std::abs(MHzToX(s.mhz) - x);
        if (d < distance) {
            distance = d;
            best = &s;
        }
    }
    return best;
}

void BandMap::mouseMoveEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    if (const SurveyStation* s = StationAt(x)) {
        QToolTip::showText(event->globalPosition().toPoint(),
                           tr("%1: %2 MHz, AFC %3").arg(QString::fromStdString(s->Name()),
                                                        QString::fromStdString(FormatFreq(s->mhz)))
                               .arg(s->afcLevel),
                           this);
        return;
    }
    const double mhz = XToMHz(x);
    const SurveySample* nearest = nullptr;
    for (const SurveySample& s : samples_) {
        if (!nearest || std::fabs(s.mhz - mhz) < std::fabs(nearest->mhz - mhz)) nearest = &s;
    }
    if (!nearest || std::abs(MHzToX(nearest->mhz) - x) > 3) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(event->globalPosition().toPoint(),
                       tr("%1 MHz: %2, AFC %3").arg(QString::fromStdString(FormatFreq(nearest->mhz)),
                                                    IsLocked(nearest->status) ? tr("lock") : tr("no lock"))
                           .arg(AfcLevel(nearest->status)),
                       this);
}

void BandMap::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const SurveyStation* s = StationAt(static_cast<int>(event->position().x()))) emit stationClicked(s->mhz);
}

}  // namespace rastel
