#pragma once
#include <cstdint>
#include <vector>

namespace rastel {

// A picture of 0xFFRRGGBB words scaled to another size with a cubic filter
// (Catmull-Rom: sharper than bilinear, no ringing to speak of), widened
// when it shrinks so that no detail aliases. The work of a still window: a
// window being resized draws with the screen's own bilinear scaling.
class CubicScaler {
public:
    // source: sourceWidth * sourceHeight words, line after line; out gets
    // width * height words. Nothing for an empty size.
    void Scale(const std::uint32_t* source, int sourceWidth, int sourceHeight, int width, int height,
               std::vector<std::uint32_t>& out);

private:
    struct Taps {
        int from = 0, to = 0;  // the sizes they were made for
        int count = 0;         // taps for each output pixel
        std::vector<int> index;
        std::vector<std::int32_t> weight;  // in 1/16384
    };
    static void Make(Taps& taps, int from, int to);
    Taps across_, down_;
    std::vector<std::uint32_t> between_;  // scaled across, not yet down
    std::vector<std::int32_t> sums_;      // a line's bytes being scaled down
};

}  // namespace rastel
