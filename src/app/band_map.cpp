#include "app/band_map.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "app/picture_window.h"
#include "common/format_freq.h"
#include "survey/station_marks.h"
#include "tuner/tuner.h"

namespace rastel {

namespace {
constexpr int kMargin = 84;  // room for the reading's scale and its name
constexpr int kTop = 32;     // room for the station names, in two rows
constexpr int kBottom = 36;  // room for the frequency scale, its unit and the legend
constexpr int kRow = 14;

int Signal(std::uint8_t status) { return SignalHeight(status); }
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

// Signal 3 (locked, centred) near the top, 0 (no lock) near the bottom.
int BandMap::LevelToY(int signal) const {
    const QRect p = Plot();
    return p.bottom() - 4 - std::clamp(signal, 0, 3) * (p.height() - 8) / 3;
}

void BandMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect p = Plot();
    painter.fillRect(p, QColor(250, 250, 250));

    // Per pixel column: lock seen, and the best reading there.
    const int columns = std::max(1, p.width() + 1);
    std::vector<signed char> signal(static_cast<std::size_t>(columns), -1);
    std::vector<bool> locked(static_cast<std::size_t>(columns), false);
    for (const SurveySample& s : samples_) {
        const int x = MHzToX(s.mhz) - p.left();
        if (x < 0 || x >= columns) continue;
        auto& here = signal[static_cast<std::size_t>(x)];
        here = static_cast<signed char>(std::max<int>(here, Signal(s.status)));
        if (IsLocked(s.status)) locked[static_cast<std::size_t>(x)] = true;
    }
    const QColor lockShade(200, 235, 200), trace(0, 0, 128), station(200, 0, 0), text(90, 90, 90);
    for (int x = 0; x < columns; ++x) {
        if (locked[static_cast<std::size_t>(x)]) painter.fillRect(p.left() + x, p.top(), 1, p.height(), lockShade);
    }

    // The reading's scale, in words, and its name.
    const QString names[] = {tr("no lock"), tr("edge"), tr("off centre"), tr("centred")};
    for (int l = 0; l <= 3; ++l) {
        painter.setPen(QColor(225, 225, 225));
        painter.drawLine(p.left(), LevelToY(l), p.right(), LevelToY(l));
        painter.setPen(text);
        painter.drawText(QRect(0, LevelToY(l) - 8, kMargin - 6, 16), Qt::AlignRight | Qt::AlignVCenter, names[l]);
    }
    painter.save();
    painter.translate(9, p.center().y());
    painter.rotate(-90);
    painter.drawText(QRect(-p.height() / 2, -8, p.height(), 16), Qt::AlignCenter, tr("AFC reading"));
    painter.restore();

    painter.setPen(QPen(trace, 1));
    QPoint previous;
    bool have = false;
    for (int x = 0; x < columns; ++x) {
        const int l = signal[static_cast<std::size_t>(x)];
        if (l < 0) continue;
        const QPoint point(p.left() + x, LevelToY(l));
        if (have) painter.drawLine(previous, point);
        previous = point;
        have = true;
    }

    // The frequency scale: a tick every 50 MHz (10 within one band's width), and its unit.
    const double span = high_ - low_;
    const double tick = span > 300 ? 50 : span > 100 ? 20 : 10;
    painter.setPen(text);
    for (double f = std::ceil(low_ / tick) * tick; f <= high_; f += tick) {
        const int x = MHzToX(f);
        painter.drawLine(x, p.bottom(), x, p.bottom() + 3);
        painter.drawText(QRect(x - 30, p.bottom() + 3, 60, kRow), Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromStdString(FormatFreq(f)));
    }
    painter.drawText(QRect(p.right() - 60, p.bottom() + 3 + kRow, 60, kRow), Qt::AlignRight | Qt::AlignTop, tr("MHz"));

    // The legend, under the scale.
    int lx = p.left();
    const int ly = p.bottom() + 4 + kRow;
    const auto item = [&](const QString& label, auto&& mark) {
        mark(QRect(lx, ly + 2, 14, kRow - 4));
        painter.setPen(text);
        const int w = painter.fontMetrics().horizontalAdvance(label);
        painter.drawText(QRect(lx + 18, ly, w + 2, kRow), Qt::AlignLeft | Qt::AlignVCenter, label);
        lx += 18 + w + 16;
    };
    item(tr("AFC reading"), [&](QRect r) {
        painter.setPen(trace);
        painter.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
    });
    item(tr("lock"), [&](QRect r) { painter.fillRect(r, lockShade); });
    // Each kind of station mark there is, in the colours the contact sheet's
    // map has too.
    const auto mark = [&](MarkColour c, int width) {
        return [&painter, c, width](QRect r) {
            painter.setPen(QPen(QColor(c.r, c.g, c.b), width));
            painter.drawLine(r.center().x(), r.top(), r.center().x(), r.bottom());
        };
    };
    const auto any = [&](auto&& pred) { return std::any_of(stations_.begin(), stations_.end(), pred); };
    if (stations_.empty() || any([](const SurveyStation& s) { return !s.pictured; })) item(tr("station"), mark(kMarkNotPictured, 1));
    const struct {
        PictureClass kind;
        MarkColour colour;
    } classes[] = {{PictureClass::Colour, kMarkColourPicture}, {PictureClass::NoColour, kMarkNoColour},
                   {PictureClass::NoPicture, kMarkNoPicture}};
    for (const auto& c : classes) {
        if (any([&](const SurveyStation& s) { return s.pictured && s.picture.kind == c.kind; })) {
            item(PictureClassText(c.kind), mark(c.colour, c.kind == PictureClass::NoPicture ? 1 : 2));
        }
    }

    // Each station's line, and its name in the first of two rows where it
    // fits, kept within the plot so that no name sits on the scale.
    int rowEnd[2] = {p.left() - 1000, p.left() - 1000};
    for (const SurveyStation& s : stations_) {
        const int x = MHzToX(s.mhz);
        if (x < p.left() || x > p.right()) continue;
        // With its picture, the line says what it shows (green a colour
        // picture, grey one without colour, red none), in the colours of
        // the contact sheet's map.
        const MarkColour c = StationMark(s);
        painter.setPen(QPen(QColor(c.r, c.g, c.b), s.pictured && s.picture.kind != PictureClass::NoPicture ? 2 : 1));
        painter.drawLine(x, p.top(), x, p.bottom());
        painter.setPen(station);
        const QString name = QString::fromStdString(s.Name());
        const int width = painter.fontMetrics().horizontalAdvance(name) + 4;
        const int left = std::clamp(x - width / 2, p.left(), std::max(p.left(), p.right() - width));
        for (int row = 0; row < 2; ++row) {
            if (left < rowEnd[row]) continue;
            painter.drawText(QRect(left, 2 + row * kRow, width, kRow), Qt::AlignHCenter | Qt::AlignBottom, name);
            rowEnd[row] = left + width + 2;
            break;
        }
    }
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(p);
}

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
    painter.end();
    const_cast<BandMap*>(this)->render(&image, QPoint(0, head));
    return image;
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
