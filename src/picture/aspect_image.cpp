/*
 * Resamples a frame to square pixels. The output keeps the frame's height and takes its width from
 * the aspect's ratio. Each output pixel is a bilinear mix of the four source pixels around the
 * point it maps to within the aspect's vertical span.
 */
#include "picture/aspect_image.h"

#include <algorithm>
#include <cmath>

namespace rastel {

RgbFrame AtAspect(const RgbFrame& frame, const PictureAspect& aspect) {
    RgbFrame out;
    // An empty, reversed or NaN span gives an empty frame.
    if (frame.Empty() || !(aspect.bottom > aspect.top)) return out;
    out.height = frame.height;
    // With 576 rows and a ratio of 4/3 this is 768 columns; never fewer than one.
    out.width = std::max(1, static_cast<int>(std::lround(frame.height * aspect.Ratio())));
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    const double top = std::clamp(aspect.top, 0.0, 1.0) * frame.height;
    // Source rows per output row: with top 0.125, bottom 0.875 and 576 rows, top is 72 and rows is
    // 0.75.
    const double rows = (std::clamp(aspect.bottom, 0.0, 1.0) * frame.height - top) / out.height;
    const double columns = static_cast<double>(frame.width) / out.width;
    std::uint8_t* p = out.rgb.data();
    for (int y = 0; y < out.height; ++y) {
        // Pixel centres map onto pixel centres.
        const double sy = std::clamp(top + (y + 0.5) * rows - 0.5, 0.0, frame.height - 1.0);
        const int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, frame.height - 1);
        const double fy = sy - y0;
        for (int x = 0; x < out.width; ++x) {
            const double sx = std::clamp((x + 0.5) * columns - 0.5, 0.0, frame.width - 1.0);
            const int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, frame.width - 1);
            const double fx = sx - x0;
            const std::uint8_t *a = frame.Pixel(x0, y0), *b = frame.Pixel(x1, y0), *c = frame.Pixel(x0, y1), *d = frame.Pixel(x1, y1);
            for (int k = 0; k < 3; ++k) {
                // A weighted mean of four bytes stays within 0..255, so the cast keeps it whole.
                const double v = (a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy;
                *p++ = static_cast<std::uint8_t>(std::lround(v));
            }
        }
    }
    return out;
}

}  // namespace rastel
