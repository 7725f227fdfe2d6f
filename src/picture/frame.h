#pragma once
#include <cstdint>
#include <vector>

namespace rastel {

// How a frame's lines lie in time, as the decoder's format says: read from
// it, never assumed, since showing the fields in the wrong order makes every
// movement go back and forth. Top is the field of the frame's first line.
enum class FieldLayout {
    Progressive,            // one moment (V4L2_FIELD_NONE), or a picture already whole
    InterleavedTopFirst,    // both fields line by line, the top one first in time
    InterleavedBottomFirst, // both fields line by line, the bottom one first in time
    SequentialTopFirst,     // the top field's lines, then the bottom field's, the top one first in time
    SequentialBottomFirst,  // the bottom field's lines, then the top field's, the bottom one first in time
    TopField,               // one field alone: its lines are the frame's even ones
    BottomField,            // one field alone: its lines are the frame's odd ones
};

// Two fields of different moments in one frame.
inline bool TwoFields(FieldLayout layout) {
    return layout != FieldLayout::Progressive && layout != FieldLayout::TopField && layout != FieldLayout::BottomField;
}

// One picture, 8-bit RGB, line after line with no padding.
struct RgbFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes
    FieldLayout fields = FieldLayout::Progressive;

    bool Empty() const { return width <= 0 || height <= 0 || rgb.size() < static_cast<std::size_t>(width) * height * 3; }
    const std::uint8_t* Pixel(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

}  // namespace rastel
