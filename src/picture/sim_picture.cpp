/*
 * Draws the simulated tuner's frames. The distance from the tuned frequency to the nearest carrier
 * chooses between noise, grey bars and colour bars. Over the bars, DrawBar puts a white bar whose
 * place depends on which field each row belongs to. SimulatedPicture wraps DrawSimulatedPicture
 * around a new frame, and the public helpers give the bar's width, rows and left edge, which
 * DrawBar itself uses.
 */
#include "picture/sim_picture.h"

#include <algorithm>
#include <cmath>

namespace rastel {

namespace {
// Distances in MHz from the nearest carrier. A distance at or below kColourWithin gives colour,
// and one above kPictureWithin gives noise.
constexpr double kColourWithin = 0.25;
constexpr double kPictureWithin = 1.0;

// Each call advances state in place and returns a scrambled 64-bit draw. The same seed gives the
// same sequence, so a given frameNumber's noise can be repeated.
std::uint64_t Next(std::uint64_t& state) {  // xorshift64*: noise, not secrets
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
}
}  // namespace

// A thirtieth of the width, but never under 2: 720 pixels give a 24-pixel bar.
int SimulatedBarWidth(int width) { return std::max(2, width / 30); }

int SimulatedBarLeft(std::uint64_t field, int width) {
    if (width <= 0) return 0;
    // A ninetieth of the width a field: across a 720-pixel picture in 1.8 s.
    const std::uint64_t step = static_cast<std::uint64_t>(std::max(1, width / 90));
    // The left edge wraps around. For 720 pixels the step is 8, so field 1 is at 8 and field 90 is
    // at 720 % 720 = 0.
    return static_cast<int>(field * step % static_cast<std::uint64_t>(width));
}

// The band runs from three quarters down to seven eighths down, end exclusive: 576 rows give rows
// 432 to 503.
RowSpan SimulatedBarRows(int pictureHeight) { return {pictureHeight * 3 / 4, pictureHeight * 7 / 8}; }

RgbFrame SimulatedPicture(const std::vector<double>& carriersMHz, double tunedMHz, int width, int height,
                          std::uint64_t frameNumber, FieldLayout layout) {
    RgbFrame frame;
    DrawSimulatedPicture(frame, carriersMHz, tunedMHz, width, height, frameNumber, layout);
    return frame;
}

namespace {

// The bar into the picture's rows of the band, each row where the layout
// keeps it and at the moment of its field.
void DrawBar(RgbFrame& frame, std::uint64_t frameNumber, FieldLayout layout) {
    const int w = frame.width, h = frame.height;
    const bool single = layout == FieldLayout::TopField || layout == FieldLayout::BottomField;
    // A single field holds half the picture's lines, so the band is placed in a picture twice as
    // tall. With h = 288, the band is rows 432 to 503 of a 576-line picture.
    const int pictureHeight = single ? 2 * h : h;
    // In the sequential layouts one field's lines are stored first and the other's follow. With an
    // odd h the top field has the extra line, (h + 1) / 2 of them.
    const int topLines = (h + 1) / 2, bottomLines = h / 2;
    const RowSpan rows = SimulatedBarRows(pictureHeight);
    const int barWidth = SimulatedBarWidth(w);
    for (int r = rows.first; r < rows.end; ++r) {
        // Even picture rows belong to the top field, odd rows to the bottom field.
        const bool top = r % 2 == 0;
        int memoryRow = r;
        bool first = true;  // the row's field is the frame's earlier one
        switch (layout) {
            case FieldLayout::Progressive: break;
            case FieldLayout::TopField:
            case FieldLayout::BottomField:
                if (top != (layout == FieldLayout::TopField)) continue;
                memoryRow = r / 2;
                break;
            case FieldLayout::InterleavedTopFirst: first = top; break;
            case FieldLayout::InterleavedBottomFirst: first = !top; break;
            case FieldLayout::SequentialTopFirst:
                first = top;
                memoryRow = top ? r / 2 : topLines + r / 2;
                break;
            case FieldLayout::SequentialBottomFirst:
                first = !top;
                memoryRow = top ? bottomLines + r / 2 : r / 2;
                break;
        }
        if (memoryRow >= h) continue;
        // There are two fields to a frame, and the earlier one is even. A single field's
        // frameNumber already counts fields.
        const std::uint64_t field = single ? frameNumber : 2 * frameNumber + (first ? 0 : 1);
        // A progressive frame uses its even field's moment for every row, so the bar stands
        // straight.
        const int left = SimulatedBarLeft(layout == FieldLayout::Progressive ? 2 * frameNumber : field, w);
        std::uint8_t* line = &frame.rgb[static_cast<std::size_t>(memoryRow) * w * 3];
        for (int x = left; x < left + barWidth; ++x) {
            // x % w wraps the bar around to the left edge when it starts near the right edge.
            std::uint8_t* p = line + static_cast<std::size_t>(x % w) * 3;
            p[0] = p[1] = p[2] = kBarWhite;
        }
    }
}

}  // namespace

void DrawSimulatedPicture(RgbFrame& frame, const std::vector<double>& carriersMHz, double tunedMHz, int width,
                          int height, std::uint64_t frameNumber, FieldLayout layout) {
    if (width <= 0 || height <= 0) {
        frame = {};
        return;
    }
    frame.width = width;
    frame.height = height;
    frame.fields = layout;
    frame.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    // With no carriers, nearest stays at 1e9, which is beyond kPictureWithin, so the frame is
    // noise.
    double nearest = 1e9;
    for (double c : carriersMHz) nearest = std::min(nearest, std::fabs(tunedMHz - c));

    if (nearest > kPictureWithin) {
        std::uint64_t state = 0x9E3779B97F4A7C15ULL ^ (frameNumber + 1) * 0xBF58476D1CE4E5B9ULL;
        // Eight grey pixels from each draw of the generator.
        std::uint8_t* p = frame.rgb.data();
        const std::size_t pixels = frame.rgb.size() / 3;
        // Each 64-bit draw gives eight pixels, one byte each, starting from the low byte. The
        // inner bound handles a last group of fewer than eight pixels.
        for (std::size_t i = 0; i < pixels; i += 8) {
            std::uint64_t bits = Next(state);
            for (std::size_t k = i; k < i + 8 && k < pixels; ++k, bits >>= 8, p += 3) {
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(bits);
            }
        }
        return;
    }
    // Grey bars use the same 299/587/114 luma weights as JudgePicture, so they are judged as a
    // picture without colour.
    const bool colour = nearest <= kColourWithin;
    for (int x = 0; x < width; ++x) {
        // x * 8 / width picks the bar for the column: a 720-pixel frame has bars 90 columns wide.
        const std::uint8_t* bar = kColourBars[x * 8 / width];
        std::uint8_t px[3] = {bar[0], bar[1], bar[2]};
        if (!colour) {
            const auto luma = static_cast<std::uint8_t>((299 * bar[0] + 587 * bar[1] + 114 * bar[2]) / 1000);
            px[0] = px[1] = px[2] = luma;
        }
        for (int y = 0; y < height; ++y) {
            std::uint8_t* p = &frame.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = px[0];
            p[1] = px[1];
            p[2] = px[2];
        }
    }
    // The bar is drawn only over the bars. Noise returns earlier and has no bar.
    DrawBar(frame, frameNumber, layout);
}

}  // namespace rastel
