/*
 * Turns a survey's samples and stations into a list of shapes in painting order, and writes those
 * shapes out as SVG. BandMapGeometry maps frequencies to columns and signal levels to rows inside
 * the plot box, and DrawBandMap places every shape through it: the background, the lock boxes, the
 * grid and level words, the trace, the ticks, the legend, the station lines with their names, and
 * last the frame. Text widths come from the caller's TextWidth, so a canvas only measures and
 * never places. BandMapSvg emits one element per shape, with half-pixel offsets so that strokes
 * cover the same pixels a painter's pen would.
 */
#include "survey/band_map_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/format_freq.h"
#include "common/xml_text.h"
#include "tuner/tuner.h"

namespace rastel {

namespace {
constexpr int kMargin = 84;  // room for the reading's scale and its name
// The gap above the first row of names; a name row's box starts two pixels above it.
constexpr int kAboveNames = 4;
constexpr int kBottom = 36;  // room for the frequency scale, its unit and the legend
constexpr int kRight = 8;
constexpr int kRow = BandMapGeometry::kRow;

constexpr MarkColour kBackground{250, 250, 250}, kLockShade{200, 235, 200}, kTrace{0, 0, 128}, kName{200, 0, 0},
    kText{90, 90, 90}, kGrid{225, 225, 225}, kFrame{160, 160, 160};

MapShape Fill(MapBox box, MarkColour colour) {
    MapShape s;
    s.kind = MapShape::Kind::Fill;
    s.box = box;
    s.colour = colour;
    return s;
}

MapShape Line(int x, int y, int x2, int y2, MarkColour colour, int width = 1) {
    MapShape s;
    s.kind = MapShape::Kind::Line;
    s.x = x, s.y = y, s.x2 = x2, s.y2 = y2;
    s.colour = colour;
    s.width = width;
    return s;
}

MapShape Text(MapBox box, std::string text, MarkColour colour, MapShape::Align align, MapShape::VAlign valign) {
    MapShape s;
    s.kind = MapShape::Kind::Text;
    s.box = box;
    s.text = std::move(text);
    s.colour = colour;
    s.align = align;
    s.valign = valign;
    return s;
}
}  // namespace

// The clamps keep the plot usable at any requested size. The width leaves at least 2 plot columns,
// so MHzToX never divides by zero. The height leaves at least 9 plot rows, so LevelToY's height -
// 8 stays positive. With 2 name rows, the height is at least 4 + 28 + 36 + 9 = 77.
BandMapGeometry::BandMapGeometry(int width, int height, double lowMHz, double highMHz, int nameRows)
    : nameRows_(std::clamp(nameRows, 1, 8)),
      width_(std::max(width, kMargin + kRight + 2)),
      height_(std::max(height, kAboveNames + nameRows_ * kRow + kBottom + 9)),
      low_(lowMHz),
      // A range of no width would put every frequency at one place; a
      // megahertz keeps the arithmetic whole.
      high_(highMHz > lowMHz ? highMHz : lowMHz + 1) {}

// The plot starts below the name rows. For the page's 760×200 map with 3 rows, the top is 4 + 42 =
// 46, which gives {84, 46, 668, 118}.
MapBox BandMapGeometry::Plot() const {
    const int top = kAboveNames + nameRows_ * kRow;
    return {kMargin, top, width_ - kMargin - kRight, height_ - top - kBottom};
}

// Linear and rounded: low lands on p.left and high on p.Right(). A frequency outside the range
// gives an x outside the plot, which callers skip.
int BandMapGeometry::MHzToX(double mhz) const {
    const MapBox p = Plot();
    return p.left + static_cast<int>(std::lround((mhz - low_) / (high_ - low_) * (p.width - 1)));
}

// The inverse of MHzToX. The max guards a plot only one column wide.
double BandMapGeometry::XToMHz(int x) const {
    const MapBox p = Plot();
    return low_ + (high_ - low_) * (x - p.left) / std::max(1, p.width - 1);
}

// Three equal steps, with 4 pixels kept clear at each end. On the page's plot (bottom 163, height
// 118), level 0 is at 159 and level 3 is at 159 − 110 = 49. Out-of-range signals are clamped to
// 0..3.
int BandMapGeometry::LevelToY(int signal) const {
    const MapBox p = Plot();
    return p.Bottom() - 4 - std::clamp(signal, 0, 3) * (p.height - 8) / 3;
}

std::vector<MapShape> DrawBandMap(const BandMapGeometry& g, const std::vector<SurveySample>& samples,
                                  const std::vector<SurveyStation>& stations, const text::SheetTexts& words,
                                  const TextWidth& textWidth) {
    using A = MapShape::Align;
    using V = MapShape::VAlign;
    std::vector<MapShape> out;
    const MapBox p = g.Plot();
    out.push_back(Fill(p, kBackground));

    // Per pixel column: lock seen, and the best reading there.
    const int columns = p.width;
    // -1 marks a column no sample fell in, so the trace skips it. Otherwise the column holds the
    // highest SignalHeight of its samples.
    std::vector<signed char> signal(static_cast<std::size_t>(columns), -1);
    std::vector<bool> locked(static_cast<std::size_t>(columns), false);
    for (const SurveySample& s : samples) {
        // The column is relative to the plot. Samples outside the range are dropped.
        const int x = g.MHzToX(s.mhz) - p.left;
        if (x < 0 || x >= columns) continue;
        auto& here = signal[static_cast<std::size_t>(x)];
        here = static_cast<signed char>(std::max<int>(here, SignalHeight(s.status)));
        if (IsLocked(s.status)) locked[static_cast<std::size_t>(x)] = true;
    }
    // A stretch of lock as one box, not a box a column.
    for (int x = 0; x < columns;) {
        if (!locked[static_cast<std::size_t>(x)]) {
            ++x;
            continue;
        }
        // Extends the run to its last locked column, so each stretch becomes one box.
        int end = x;
        while (end + 1 < columns && locked[static_cast<std::size_t>(end + 1)]) ++end;
        out.push_back(Fill({p.left + x, p.top, end - x + 1, p.height}, kLockShade));
        x = end + 1;
    }

    // The reading's scale, in words, and its name.
    for (int l = 0; l <= 3; ++l) {
        out.push_back(Line(p.left, g.LevelToY(l), p.Right(), g.LevelToY(l), kGrid));
        // The word's 16-pixel box is centred on its grid line and right-aligned 6 pixels short of
        // the plot.
        out.push_back(Text({0, g.LevelToY(l) - 8, kMargin - 6, 16}, words.Levels[l], kText, A::Right, V::Middle));
    }
    // Turned text, centred on the plot's height at x = 9, with its box as long as the plot is
    // tall.
    MapShape name;
    name.kind = MapShape::Kind::Upright;
    name.x = 9;
    name.y = p.top + p.height / 2;
    name.box = {0, 0, p.height, 16};
    name.text = words.AfcReading;
    name.colour = kText;
    out.push_back(name);

    MapShape trace;
    trace.kind = MapShape::Kind::Polyline;
    trace.colour = kTrace;
    // Only columns with a reading add a point, so a gap is bridged by a straight segment.
    for (int x = 0; x < columns; ++x) {
        const int l = signal[static_cast<std::size_t>(x)];
        if (l >= 0) trace.points.emplace_back(p.left + x, g.LevelToY(l));
    }
    if (!trace.points.empty()) out.push_back(std::move(trace));

    // The frequency scale: a tick every 50 MHz (10 within one band's width), and its unit.
    const double span = g.High() - g.Low();
    // The spacing widens with the span so labels don't crowd. For 45–860 MHz (span 815), the tick
    // is 50 and the first tick is at ceil(45/50)·50 = 50.
    const double tick = span > 300 ? 50 : span > 100 ? 20 : 10;
    for (double f = std::ceil(g.Low() / tick) * tick; f <= g.High(); f += tick) {
        const int x = g.MHzToX(f);
        out.push_back(Line(x, p.Bottom(), x, p.Bottom() + 3, kText));
        // Centred on its tick, moved in just enough to stay on the map at its ends.
        const std::string label = FormatFreq(f);
        const int w = textWidth(label) + 2;
        // For example, a 30-pixel label on the tick at x = 84 starts at 69. The clamp keeps the
        // first and last labels within the map's width.
        out.push_back(Text({std::clamp(x - w / 2, 0, std::max(0, g.Width() - w)), p.Bottom() + 3, w, kRow}, label, kText, A::Centre, V::Top));
    }
    // The unit goes a row below the tick labels, right-aligned at the plot's right edge.
    out.push_back(Text({p.Right() - 60, p.Bottom() + 3 + kRow, 60, kRow}, words.MHz, kText, A::Right, V::Top));

    // The legend, under the scale.
    int lx = p.left;
    const int ly = p.Bottom() + 4 + kRow;
    // Each legend entry is a 14-pixel mark, its label 18 pixels in, and then a 16-pixel gap before
    // the next entry.
    const auto item = [&](const std::string& label, auto&& mark) {
        mark(MapBox{lx, ly + 2, 14, kRow - 4});
        const int w = textWidth(label);
        out.push_back(Text({lx + 18, ly, w + 2, kRow}, label, kText, A::Left, V::Middle));
        lx += 18 + w + 16;
    };
    item(words.AfcReading, [&](MapBox r) {
        const int y = r.top + (r.height - 1) / 2;
        out.push_back(Line(r.left, y, r.Right(), y, kTrace));
    });
    item(words.Lock, [&](MapBox r) { out.push_back(Fill(r, kLockShade)); });
    // Each kind of station mark there is.
    const auto mark = [&](MarkColour c, int width) {
        // Captures the colour and width by value, because the returned drawer runs after this
        // lambda has returned.
        return [&out, c, width](MapBox r) {
            const int x = r.left + (r.width - 1) / 2;
            out.push_back(Line(x, r.top, x, r.Bottom(), c, width));
        };
    };
    const auto any = [&](auto&& pred) { return std::any_of(stations.begin(), stations.end(), pred); };
    // The plain station mark appears when any station has no picture, and also when there are no
    // stations at all.
    if (stations.empty() || any([](const SurveyStation& s) { return !s.pictured; })) item(words.Station, mark(kMarkNotPictured, 1));
    const struct {
        PictureClass kind;
        MarkColour colour;
    } classes[] = {{PictureClass::Colour, kMarkColourPicture}, {PictureClass::NoColour, kMarkNoColour},
                   {PictureClass::NoPicture, kMarkNoPicture}};
    // One legend entry for each picture class that at least one pictured station has.
    for (const auto& c : classes) {
        if (any([&](const SurveyStation& s) { return s.pictured && s.picture.kind == c.kind; })) {
            item(words.Classes[static_cast<int>(c.kind)], mark(c.colour, c.kind == PictureClass::NoPicture ? 1 : 2));
        }
    }

    // Each station's line, and its name in the first row where it fits,
    // kept within the plot so that no name sits on the scale.
    std::vector<int> rowEnd(static_cast<std::size_t>(g.NameRows()), p.left - 1000);
    // rowEnd holds, for each name row, the first x after the last name placed there. Each starts
    // far left of the plot, so the first name in a row always fits.
    for (const SurveyStation& s : stations) {
        const int x = g.MHzToX(s.mhz);
        // A station off the plot gets neither a line nor a name.
        if (x < p.left || x > p.Right()) continue;
        // With its picture, the line says what it shows (green a colour
        // picture, grey one without colour, red none).
        out.push_back(Line(x, p.top, x, p.Bottom(), StationMark(s), s.pictured && s.picture.kind != PictureClass::NoPicture ? 2 : 1));
        const std::string label = s.Name();
        const int width = textWidth(label) + 4;
        // The name is centred on its line but shifted to stay inside the plot's columns.
        const int left = std::clamp(x - width / 2, p.left, std::max(p.left, p.Right() - width));
        // The first row whose previous name ends at or before this one's left takes it. If no row
        // has room, the name is left out and only its line stays.
        for (std::size_t row = 0; row < rowEnd.size(); ++row) {
            if (left < rowEnd[row]) continue;
            out.push_back(Text({left, kAboveNames - 2 + static_cast<int>(row) * kRow, width, kRow}, label, kName, A::Centre, V::Bottom));
            // Leaves a 2-pixel gap before the next name in this row.
            rowEnd[row] = left + width + 2;
            break;
        }
    }
    // The frame is pushed last so it is painted over the lock boxes and the lines at the plot's
    // edges.
    MapShape frame;
    frame.kind = MapShape::Kind::Frame;
    frame.box = p;
    frame.colour = kFrame;
    out.push_back(frame);
    return out;
}

int SvgTextWidth(std::string_view text) {
    int glyphs = 0;
    // Counts every byte that is not a UTF-8 continuation byte, so each code point counts once.
    for (const char c : text) glyphs += (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // UTF-8 lead bytes
    // Each glyph is given 0.6 of the font size, rounded up. With 11 pixels, 3 glyphs give (198 +
    // 9) / 10 = 20 for 19.8.
    return (glyphs * kSvgFontPixels * 6 + 9) / 10;
}

namespace {
std::string Colour(MarkColour c) {
    char hex[8];
    // "#rrggbb" is seven characters plus the terminating NUL, which fits the 8 bytes.
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c.r, c.g, c.b);
    return hex;
}
std::string N(int v) { return std::to_string(v); }
}  // namespace

std::string BandMapSvg(const BandMapGeometry& g, const std::vector<MapShape>& shapes, const std::string& label) {
    // The viewBox is in map pixels, so the element scales to whatever width CSS gives it. The font
    // is set once for every text.
    std::string out = "<svg class=\"map\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + N(g.Width()) + " " +
                      N(g.Height()) + "\" role=\"img\" aria-label=\"" + XmlText(label) + "\" style=\"font: " + N(kSvgFontPixels) +
                      "px sans-serif\">\n";
    for (const MapShape& s : shapes) {
        const std::string colour = Colour(s.colour);
        switch (s.kind) {
            case MapShape::Kind::Fill:
                out += "<rect x=\"" + N(s.box.left) + "\" y=\"" + N(s.box.top) + "\" width=\"" + N(s.box.width) + "\" height=\"" +
                       N(s.box.height) + "\" fill=\"" + colour + "\"/>\n";
                break;
            case MapShape::Kind::Frame:
                // Offsetting by half a pixel and shrinking by one centres the 1-pixel stroke on
                // the box's outermost pixel rows and columns.
                out += "<rect x=\"" + N(s.box.left) + ".5\" y=\"" + N(s.box.top) + ".5\" width=\"" + N(s.box.width - 1) +
                       "\" height=\"" + N(s.box.height - 1) + "\" fill=\"none\" stroke=\"" + colour + "\"/>\n";
                break;
            case MapShape::Kind::Line: {
                // A pixel-wide line along a pixel's middle, as the painter's pen draws it.
                const std::string half = s.width % 2 ? ".5" : "";
                const bool upright = s.x == s.x2;
                out += "<line x1=\"" + N(s.x) + (upright ? half : "") + "\" y1=\"" + N(s.y) + (upright ? "" : half) + "\" x2=\"" +
                       N(s.x2 + (upright ? 0 : 1)) + (upright ? half : "") + "\" y2=\"" + N(s.y2 + (upright ? 1 : 0)) + (upright ? "" : half) +
                       "\" stroke=\"" + colour + "\" stroke-width=\"" + N(s.width) + "\"/>\n";
                break;
            }
            case MapShape::Kind::Polyline: {
                out += "<polyline fill=\"none\" stroke=\"" + colour + "\" points=\"";
                // Every point sits on its pixel's centre.
                for (std::size_t i = 0; i < s.points.size(); ++i) {
                    if (i) out += ' ';
                    out += N(s.points[i].first);
                    out += ".5,";
                    out += N(s.points[i].second);
                    out += ".5";
                }
                out += "\"/>\n";
                break;
            }
            case MapShape::Kind::Text: {
                const char* anchor = s.align == MapShape::Align::Left ? "start" : s.align == MapShape::Align::Right ? "end" : "middle";
                // The text anchor point is the box's left edge, right edge or centre, matching
                // text-anchor.
                const int x = s.align == MapShape::Align::Left    ? s.box.left
                              : s.align == MapShape::Align::Right ? s.box.left + s.box.width
                                                                  : s.box.left + s.box.width / 2;
                // The baseline where the painter would put it: below the
                // ascent at the top, a third of the font below the middle,
                // above the descent at the bottom.
                const int y = s.valign == MapShape::VAlign::Top      ? s.box.top + kSvgFontPixels - 1
                              : s.valign == MapShape::VAlign::Middle ? s.box.top + s.box.height / 2 + kSvgFontPixels / 3
                                                                     : s.box.top + s.box.height - kSvgFontPixels / 4;
                out += "<text x=\"" + N(x) + "\" y=\"" + N(y) + "\" text-anchor=\"" + anchor + "\" fill=\"" + colour + "\">" +
                       XmlText(s.text) + "</text>\n";
                break;
            }
            case MapShape::Kind::Upright:
                // Rotating by −90 makes the text read from bottom to top. y drops the baseline by
                // a third of the font, as for Middle text, so the text centres on the point.
                out += "<text transform=\"translate(" + N(s.x) + " " + N(s.y) + ") rotate(-90)\" y=\"" + N(kSvgFontPixels / 3) +
                       "\" text-anchor=\"middle\" fill=\"" + colour + "\">" + XmlText(s.text) + "</text>\n";
                break;
        }
    }
    return out + "</svg>\n";
}

}  // namespace rastel
