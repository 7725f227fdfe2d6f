/*
 * Scales a picture of 32-bit words in two passes. First each source line is scaled across into
 * between_, then each output line is made as a weighted sum of between_'s lines. Make builds the
 * tables for one dimension: for each output pixel, its source indexes and its fixed-point weights.
 * It keeps them in across_ and down_, so later calls at the same sizes reuse them. Each pixel's
 * weights sum to exactly kOne, so an area of one colour keeps that colour.
 */
#include "picture/scale.h"

#include <algorithm>
#include <cmath>

namespace rastel {

namespace {

// The fixed-point one: weights are stored times 16384. A result is recovered by adding half of
// kOne and shifting right by 14.
constexpr int kOne = 1 << 14;

// The kernel is 1 at 0 and 0 at every other integer, and it is zero from distance 2 on. Between 1
// and 2 it is negative: at 1.5 it gives -0.0625.
double CatmullRom(double x) {
    x = std::fabs(x);
    if (x < 1) return 1.5 * x * x * x - 2.5 * x * x + 1;
    if (x < 2) return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
    return 0;
}


}  // namespace

void CubicScaler::Make(Taps& taps, int from, int to) {
    // Taps already made for this pair of sizes are kept, so frames of an unchanged size cost
    // nothing here.
    if (taps.from == from && taps.to == to) return;
    taps.from = from;
    taps.to = to;
    const double scale = static_cast<double>(from) / to;
    // When the picture shrinks, the kernel is stretched by the scale so that it averages every
    // source pixel an output pixel covers. When it grows, the kernel keeps its natural width.
    // Example: 720 to 360 gives scale 2, support 4 and 8 taps; an enlargement gives support 2 and
    // 4 taps.
    const double widen = std::max(1.0, scale);
    const double support = 2 * widen;
    // Taps a pixel apart within the filter's reach, which is open at its ends.
    taps.count = static_cast<int>(std::ceil(2 * support - 1e-9));
    taps.index.assign(static_cast<std::size_t>(to) * taps.count, 0);
    taps.weight.assign(static_cast<std::size_t>(to) * taps.count, 0);
    std::vector<double> w(static_cast<std::size_t>(taps.count));
    for (int i = 0; i < to; ++i) {
        // The output pixel's centre in source coordinates, with source centres at half-integers.
        // With 720 to 360, pixel 0 is centred at 1.0, midway between source pixels 0 and 1.
        const double centre = (i + 0.5) * scale;
        // The leftmost source pixel within reach. For centre 1.0 and support 4 it is -3, so the
        // taps run from -3 to 4, and the indexes below 0 are clamped to pixel 0 below.
        const int first = static_cast<int>(std::floor(centre - support + 0.5));
        double sum = 0;
        for (int k = 0; k < taps.count; ++k) {
            w[k] = CatmullRom((first + k + 0.5 - centre) / widen);
            sum += w[k];
        }
        // The edge's pixel stands for those beyond it; the weights sum to one.
        std::int32_t given = 0;
        int largest = 0;
        for (int k = 0; k < taps.count; ++k) {
            const std::size_t at = static_cast<std::size_t>(i) * taps.count + k;
            taps.index[at] = std::clamp(first + k, 0, from - 1);
            // Rounding each weight can leave the total a few units away from kOne. The difference
            // goes to the largest tap, where it changes the result least: a total of 16383 adds 1
            // there.
            taps.weight[at] = static_cast<std::int32_t>(std::lround(w[k] / sum * kOne));
            given += taps.weight[at];
            if (w[k] > w[largest]) largest = k;
        }
        taps.weight[static_cast<std::size_t>(i) * taps.count + largest] += kOne - given;
    }
}

void CubicScaler::Scale(const std::uint32_t* source, int sourceWidth, int sourceHeight, int width, int height,
                        std::vector<std::uint32_t>& out) {
    // A null source or any size that is not positive gives an empty out and leaves the cached taps
    // as they were.
    if (!source || sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) {
        out.clear();
        return;
    }
    Make(across_, sourceWidth, width);
    Make(down_, sourceHeight, height);
    // between_ is already width wide but still sourceHeight tall. The downward pass reads its
    // lines through down_'s indexes, so every source line has to be scaled across first.
    between_.resize(static_cast<std::size_t>(width) * sourceHeight);
    out.resize(static_cast<std::size_t>(width) * height);
    const int n = across_.count;
    for (int y = 0; y < sourceHeight; ++y) {
        const auto* line = reinterpret_cast<const std::uint8_t*>(source + static_cast<std::size_t>(y) * sourceWidth);
        auto* o = reinterpret_cast<std::uint8_t*>(&between_[static_cast<std::size_t>(y) * width]);
        for (int x = 0; x < width; ++x, o += 4) {
            const int* index = &across_.index[static_cast<std::size_t>(x) * n];
            const std::int32_t* weight = &across_.weight[static_cast<std::size_t>(x) * n];
            // The word's four bytes alike: its alpha stays whole, as the weights sum to one.
            std::int32_t sum[4] = {kOne / 2, kOne / 2, kOne / 2, kOne / 2};
            for (int k = 0; k < n; ++k) {
                const std::uint8_t* p = line + static_cast<std::size_t>(index[k]) * 4;
                for (int c = 0; c < 4; ++c) sum[c] += weight[k] * p[c];
            }
            // Shifting by 14 divides by kOne, and the kOne / 2 the sum starts from makes that
            // division round. The kernel's negative lobes can push a sum below 0 or above 255, so
            // the result is clamped.
            for (int c = 0; c < 4; ++c) o[c] = static_cast<std::uint8_t>(std::clamp(sum[c] >> 14, 0, 255));
        }
    }
    // Down: the same weights for a whole line, over its bytes, which the
    // compiler does many at a time.
    const int m = down_.count;
    const std::size_t bytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::int32_t>& sum = sums_;
    sum.resize(bytes);
    for (int y = 0; y < height; ++y) {
        const int* index = &down_.index[static_cast<std::size_t>(y) * m];
        const std::int32_t* weight = &down_.weight[static_cast<std::size_t>(y) * m];
        // Each output line starts afresh from the rounding half, because sums_ is shared by every
        // line.
        std::fill(sum.begin(), sum.end(), kOne / 2);
        for (int k = 0; k < m; ++k) {
            const auto* line = reinterpret_cast<const std::uint8_t*>(&between_[static_cast<std::size_t>(index[k]) * width]);
            const std::int32_t w = weight[k];
            std::int32_t* s = sum.data();
            // Each weight multiplies a whole line of bytes: four channels times width, with no
            // split by pixel.
            for (std::size_t i = 0; i < bytes; ++i) s[i] += w * line[i];
        }
        auto* o = reinterpret_cast<std::uint8_t*>(&out[static_cast<std::size_t>(y) * width]);
        const std::int32_t* s = sum.data();
        for (std::size_t i = 0; i < bytes; ++i) o[i] = static_cast<std::uint8_t>(std::clamp(s[i] >> 14, 0, 255));
    }
}

}  // namespace rastel
