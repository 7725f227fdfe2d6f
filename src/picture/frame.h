#pragma once
#include <cstdint>
#include <vector>

namespace rastel {

// One picture, 8-bit RGB, line after line with no padding.
struct RgbFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes

    bool Empty() const { return width <= 0 || height <= 0 || rgb.size() < static_cast<std::size_t>(width) * height * 3; }
    const std::uint8_t* Pixel(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

}  // namespace rastel
