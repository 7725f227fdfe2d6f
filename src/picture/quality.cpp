#include "picture/quality.h"

#include <algorithm>
#include <cstdlib>

#include "common/format_freq.h"
#include "common/json_string.h"

namespace rastel {

namespace {
// Above this, lines do not follow each other: noise. A picture's edges
// between bars are a line or two in a hundred; noise differs everywhere.
constexpr double kNoiseAbove = 0.08;
// Above this, a picture has colour: a grey picture's spread is its
// converter's rounding, a colour picture's some tenths.
constexpr double kChromaAbove = 0.04;
constexpr int kFlatBelow = 8;  // luma levels between the darkest and the brightest pixel

int Luma(const std::uint8_t* p) { return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000; }
}  // namespace

std::string_view PictureClassName(PictureClass kind) {
    switch (kind) {
        case PictureClass::Colour: return "colour picture";
        case PictureClass::NoColour: return "picture without colour";
        case PictureClass::NoPicture: return "no picture";
    }
    return "no picture";
}

PictureQuality JudgePicture(const RgbFrame& frame) {
    PictureQuality q;
    if (frame.Empty()) return q;
    // Every second pixel of every second line is plenty, and keeps a 720x576
    // frame to some 100,000 pixels.
    const int step = frame.width * frame.height > 200000 ? 2 : 1;
    double spread = 0, difference = 0;
    long pixels = 0, pairs = 0;
    int darkest = 255, brightest = 0;
    for (int y = 0; y < frame.height; y += step) {
        for (int x = 0; x < frame.width; x += step) {
            const std::uint8_t* p = frame.Pixel(x, y);
            const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
            spread += hi - lo;
            ++pixels;
            darkest = std::min(darkest, Luma(p));
            brightest = std::max(brightest, Luma(p));
            if (y + 1 < frame.height) {
                difference += std::abs(Luma(p) - Luma(frame.Pixel(x, y + 1)));
                ++pairs;
            }
        }
    }
    q.chroma = pixels ? spread / pixels / 255.0 : 0;
    q.noise = pairs ? difference / pairs / 255.0 : 0;
    // A frame of one shade (the black or blue a decoder shows without a
    // signal) is no picture either.
    if (q.noise > kNoiseAbove || brightest - darkest < kFlatBelow) {
        q.kind = PictureClass::NoPicture;
    } else {
        q.kind = q.chroma > kChromaAbove ? PictureClass::Colour : PictureClass::NoColour;
    }
    return q;
}

std::string PictureJsonMembers(const PictureQuality& quality) {
    return "\"picture\": " + JsonString(PictureClassName(quality.kind)) + ", \"chroma\": " + FormatFixed(quality.chroma, 3) +
           ", \"noise\": " + FormatFixed(quality.noise, 3);
}

}  // namespace rastel
