/*
 * Holds the survey's samples and stations, has DrawBandMap turn them into shapes at the widget's
 * current size, and paints those shapes with a QPainter. New samples wait for a 40 ms single-shot
 * timer, so a stream of them repaints at most once per tick. Setting the stations also sets the
 * screen-reader description. Hovering looks first for a station within kPickPixels of the pointer,
 * then for the nearest sample within 3 pixels. A left click on a station emits stationClicked with
 * its frequency, and Picture renders the same drawing under a title strip.
 */
#include "app/band_map.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "common/format_freq.h"
#include "survey/station_marks.h"
#include "tuner/tuner.h"

namespace rastel {

namespace {
// A station is picked when its x is at most 6 pixels from the pointer; StationAt starts its best
// distance at 7, so 6 still qualifies and 7 does not.
constexpr int kPickPixels = 6;

QColor ToQt(MarkColour c) { return QColor(c.r, c.g, c.b); }
QRect ToQt(MapBox b) { return QRect(b.left, b.top, b.width, b.height); }

// The painter's side of the map: each shape as the survey room drew it.
void Paint(QPainter& painter, const std::vector<MapShape>& shapes) {
    // Shapes are painted in list order, so later shapes cover earlier ones.
    for (const MapShape& s : shapes) {
        switch (s.kind) {
            case MapShape::Kind::Fill: painter.fillRect(ToQt(s.box), ToQt(s.colour)); break;
            // The brush is cleared so the rectangle is only an outline and is not filled by a
            // brush left from an earlier shape.
            case MapShape::Kind::Frame:
                painter.setPen(ToQt(s.colour));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(ToQt(s.box));
                break;
            case MapShape::Kind::Line:
                painter.setPen(QPen(ToQt(s.colour), s.width));
                painter.drawLine(s.x, s.y, s.x2, s.y2);
                break;
            // A polyline is always drawn one pixel wide; s.width is ignored here.
            case MapShape::Kind::Polyline: {
                QPolygon line;
                for (const auto& [x, y] : s.points) line << QPoint(x, y);
                painter.setPen(QPen(ToQt(s.colour), 1));
                painter.drawPolyline(line);
                break;
            }
            case MapShape::Kind::Text: {
                // Any alignment other than Left or Right centres the text, and vertically any
                // other than Top or Bottom centres it.
                const Qt::Alignment h = s.align == MapShape::Align::Left    ? Qt::AlignLeft
                                        : s.align == MapShape::Align::Right ? Qt::AlignRight
                                                                            : Qt::AlignHCenter;
                const Qt::Alignment v = s.valign == MapShape::VAlign::Top      ? Qt::AlignTop
                                        : s.valign == MapShape::VAlign::Bottom ? Qt::AlignBottom
                                                                               : Qt::AlignVCenter;
                painter.setPen(ToQt(s.colour));
                painter.drawText(ToQt(s.box), h | v, QString::fromStdString(s.text));
                break;
            }
            // The text is rotated a quarter turn so it reads bottom to top, with its box centred
            // on (x, y); save and restore keep the rotation from reaching later shapes.
            case MapShape::Kind::Upright:
                painter.save();
                painter.setPen(ToQt(s.colour));
                painter.translate(s.x, s.y);
                painter.rotate(-90);
                painter.drawText(QRect(-s.box.width / 2, -s.box.height / 2, s.box.width, s.box.height), Qt::AlignCenter,
                                 QString::fromStdString(s.text));
                painter.restore();
                break;
        }
    }
}
}  // namespace

// Shows the tuner's whole range at first; mouse tracking delivers moves with no button held, which
// the hover tooltips need.
BandMap::BandMap(const text::SheetTexts& words, QWidget* parent)
    : QWidget(parent), words_(words), low_(kTunerLowest), high_(kTunerHighest) {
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

// The timer is started only when idle, so a burst of samples repaints once, 40 ms after the first;
// restarting it on each sample would put the repaint off for as long as samples kept coming.
void BandMap::AddSample(const SurveySample& sample) {
    samples_.push_back(sample);
    if (!repaint_.isActive()) repaint_.start();
}

// The copy replaces the earlier stations, which invalidates any pointer StationAt returned before.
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

// Built from the current size and range on every call, so a resize or ShowRange takes effect at
// once.
BandMapGeometry BandMap::Geometry() const { return BandMapGeometry(width(), height(), low_, high_); }

// Text widths are measured in the widget's font, so the drawing can fit its labels to the real
// glyph widths.
std::vector<MapShape> BandMap::Shapes() const {
    const QFontMetrics metrics = fontMetrics();
    return DrawBandMap(Geometry(), samples_, stations_, words_, [&metrics](std::string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    });
}

void BandMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter, Shapes());
}

// The image is 24 pixels taller than the widget; the bold title goes in that top strip, inset 8
// pixels on each side, and the widget renders below it.
QImage BandMap::Picture(const QString& title) const {
    const int head = 24;
    QImage image(width(), height() + head, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(8, 0, width() - 16, head), Qt::AlignLeft | Qt::AlignVCenter, title);
    // The title's painter is ended before render, which paints into the same image with a painter
    // of its own.
    painter.end();
    const_cast<BandMap*>(this)->render(&image, QPoint(0, head));
    return image;
}

// Returns the closest station within kPickPixels, or null. Example: pointer at x 100, stations at
// 104 and 97: 4 < 7 picks the first, then 3 < 4 replaces it. On a tie the earlier station stays.
const SurveyStation* BandMap::StationAt(int x) const {
    const SurveyStation* best = nullptr;
    int distance = kPickPixels + 1;
    for (const SurveyStation& s : stations_) {
        const int d = std::abs(Geometry().MHzToX(s.mhz) - x);
        if (d < distance) {
            distance = d;
            best = &s;
        }
    }
    return best;
}

// A station under the pointer takes priority over the sample readings.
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
    const double mhz = Geometry().XToMHz(x);
    const SurveySample* nearest = nullptr;
    for (const SurveySample& s : samples_) {
        // The nearest sample is found by frequency, with the earlier one kept on ties; the pixel
        // test below then rejects it when it is more than 3 pixels away, or when there are no
        // samples.
        if (!nearest || std::fabs(s.mhz - mhz) < std::fabs(nearest->mhz - mhz)) nearest = &s;
    }
    if (!nearest || std::abs(Geometry().MHzToX(nearest->mhz) - x) > 3) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(event->globalPosition().toPoint(),
                       tr("%1 MHz: %2, AFC %3").arg(QString::fromStdString(FormatFreq(nearest->mhz)),
                                                    IsLocked(nearest->status) ? tr("lock") : tr("no lock"))
                           .arg(AfcLevel(nearest->status)),
                       this);
}

// Only the left button tunes; other buttons are left to the widget.
void BandMap::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const SurveyStation* s = StationAt(static_cast<int>(event->position().x()))) emit stationClicked(s->mhz);
}

}  // namespace rastel
