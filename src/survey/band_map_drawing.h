#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/sheet_texts.h"
#include "survey/station_marks.h"
#include "survey/survey.h"

namespace rastel {

// The band map, drawn once for every place that shows it: the survey
// window paints these shapes with its painter, the contact sheet writes them
// as SVG. What the map shows and where (the plot, the reading's scale, the
// frequency ticks, the station names, the legend) is decided here and only
// here; a canvas only says how wide its text is.

// A box as Qt's QRect has it: right and bottom are the last pixels inside.
struct MapBox {
    int left = 0, top = 0, width = 0, height = 0;
    int Right() const { return left + width - 1; }
    int Bottom() const { return top + height - 1; }
};

// The map's frame of reference: its size in pixels and the stretch of the
// range across it.
class BandMapGeometry {
public:
    // nameRows: the rows of station names above the plot, where a name
    // that meets the one before it goes (the window has room for two, a
    // page for more); a name with no room in any is left out.
    BandMapGeometry(int width, int height, double lowMHz, double highMHz, int nameRows = 2);

    int Width() const { return width_; }
    int Height() const { return height_; }
    double Low() const { return low_; }
    double High() const { return high_; }
    int NameRows() const { return nameRows_; }
    MapBox Plot() const;
    // The range's ends on the plot's first and last columns.
    int MHzToX(double mhz) const;
    double XToMHz(int x) const;
    // SignalHeight 3 (locked, centred) near the top, 0 (no lock) near the bottom.
    int LevelToY(int signal) const;
    static constexpr int kRow = 14;  // a line of the names, the scale and the legend

private:
    int nameRows_;
    int width_, height_;
    double low_, high_;
};

struct MapShape {
    enum class Kind {
        Fill,      // box filled with colour
        Frame,     // box's outline
        Line,      // from (x, y) to (x2, y2), width pixels wide
        Polyline,  // through points
        Text,      // text in box, aligned by align and valign
        Upright,   // text turned a quarter left, centred on (x, y), box.width long
    };
    enum class Align { Left, Centre, Right };
    enum class VAlign { Top, Middle, Bottom };
    Kind kind = Kind::Fill;
    MarkColour colour{0, 0, 0};
    MapBox box;
    int x = 0, y = 0, x2 = 0, y2 = 0, width = 1;
    std::vector<std::pair<int, int>> points;
    std::string text;
    Align align = Align::Left;
    VAlign valign = VAlign::Middle;
};

// How many pixels a text takes on the canvas that will show it.
using TextWidth = std::function<int(std::string_view)>;

// The map's shapes, in the order they are to be painted: samples are the
// status reads so far (the map grows while a survey runs), stations those
// found. Names and words are drawn as given (UTF-8); escaping is the
// canvas's.
std::vector<MapShape> DrawBandMap(const BandMapGeometry& geometry, const std::vector<SurveySample>& samples,
                                  const std::vector<SurveyStation>& stations, const text::SheetTexts& words,
                                  const TextWidth& textWidth);

// The SVG canvas: its font size and the width it gives a text, by the
// text's characters (an average sans-serif glyph, rounded up so that no two
// names drawn side by side can meet).
inline constexpr int kSvgFontPixels = 11;
int SvgTextWidth(std::string_view text);

// The shapes as an inline SVG element that scales to the width it is given,
// its text searchable and printable as text; label is what a screen reader
// says of it.
std::string BandMapSvg(const BandMapGeometry& geometry, const std::vector<MapShape>& shapes, const std::string& label);

}  // namespace rastel
