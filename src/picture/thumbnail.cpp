/*
 * Makes a smaller copy of a frame by averaging blocks: each output pixel is the rounded mean of
 * the block of source pixels it covers, and a size larger than the frame is cut down to the
 * frame's own size.
 */
#include "picture/thumbnail.h"

#include <algorithm>

namespace rastel {

RgbFrame Shrunk(const RgbFrame& frame, int width, int height) {
    RgbFrame out;
    if (frame.Empty() || width <= 0 || height <= 0) return out;
    width = std::min(width, frame.width);
    height = std::min(height, frame.height);
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // y0 to y1 are the source rows this output row covers, and the max keeps at least one.
        // From 576 rows to 100, row 0 covers rows 0 to 4 and row 1 covers rows 5 to 10.
        const int y0 = y * frame.height / height, y1 = std::max(y0 + 1, (y + 1) * frame.height / height);
        for (int x = 0; x < width; ++x) {
            const int x0 = x * frame.width / width, x1 = std::max(x0 + 1, (x + 1) * frame.width / width);
            unsigned sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* p = frame.Pixel(sx, sy);
                    sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
                }
            }
            const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            std::uint8_t* q = &out.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // Adding n / 2 before dividing rounds to the nearest value instead of down.
            for (int k = 0; k < 3; ++k) q[k] = static_cast<std::uint8_t>((sum[k] + n / 2) / n);
        }
    }
    return out;
}

}  // namespace rastel
