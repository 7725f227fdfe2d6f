#pragma once
// The simulated picture's moving bar as a test sees it in a picture: where
// it is on each of two neighbouring lines (a comb shows them apart), and
// whether its places from picture to picture advance a field's step each
// time (the fields in their order) or go back and forth (judder).
#include <string>
#include <vector>

#include "picture/frame.h"
#include "picture/sim_picture.h"

namespace rastel::testing {

// The bar's left edge on line y: the first white pixel after one that is
// not (the bar may wrap round the right edge); -1 where there is none.
inline int BarLeft(const RgbFrame& f, int y) {
    if (f.Empty() || y < 0 || y >= f.height) return -1;
    const auto white = [&](int x) {
        const std::uint8_t* p = f.Pixel((x + f.width) % f.width, y);
        return p[0] > 230 && p[1] > 230 && p[2] > 230;
    };
    for (int x = 0; x < f.width; ++x) {
        if (white(x) && !white(x - 1)) return x;
    }
    return -1;
}

struct BarSeen {
    int even = -1, odd = -1;  // on the band's first even line and the odd one below it
    bool Combed() const { return even != odd; }
};

inline BarSeen BarOf(const RgbFrame& f) {
    const int first = SimulatedBarRows(f.height).first + 4;
    const int even = first & ~1;
    return {BarLeft(f, even), BarLeft(f, even + 1)};
}

// Empty when each place is a field's step on from the one before (round the
// right edge too), or fields' steps where each picture is a whole frame of
// two fields, else the places and where they went wrong.
inline std::string Judder(const std::vector<int>& lefts, int width, int fields = 1) {
    const int step = SimulatedBarLeft(static_cast<std::uint64_t>(fields), width);
    std::string seen;
    for (int left : lefts) seen += (seen.empty() ? "" : " ") + std::to_string(left);
    for (std::size_t i = 1; i < lefts.size(); ++i) {
        if (lefts[i] < 0 || lefts[i - 1] < 0 || (lefts[i] - lefts[i - 1] + width) % width != step) {
            return "the bar's places " + seen + ": picture " + std::to_string(i) + " is not a step of " + std::to_string(step) +
                   " on from the one before";
        }
    }
    return lefts.empty() ? "no picture" : "";
}

}  // namespace rastel::testing
