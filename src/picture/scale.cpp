#include "picture/scale.h"

#include <algorithm>
#include <cmath>

namespace rastel {

namespace {

constexpr int kOne = 1 << 14;

double CatmullRom(double x) {
    x = std::fabs(x);
    if (x < 1) return 1.5 * x * x * x - 2.5 * x * x + 1;
    if (x < 2) return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
    return 0;
}

std::uint32_t Clamped(std::int32_t r, std::int32_t g, std::int32_t b) {
    const auto c = [](std::int32_t v) { return static_cast<std::uint32_t>(std::clamp((v + kOne / 2) >> 14, 0, 255)); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

}  // namespace

void CubicScaler::Make(Taps& taps, int from, int to) {
    if (taps.from == from && taps.to == to) return;
    taps.from = from;
    taps.to = to;
    const double scale = static_cast<double>(from) / to;
    const double widen = std::max(1.0, scale);
    const double support = 2 * widen;
    taps.count = static_cast<int>(std::ceil(support)) * 2 + 1;
    taps.index.assign(static_cast<std::size_t>(to) * taps.count, 0);
    taps.weight.assign(static_cast<std::size_t>(to) * taps.count, 0);
    std::vector<double> w(static_cast<std::size_t>(taps.count));
    for (int i = 0; i < to; ++i) {
        const double centre = (i + 0.5) * scale;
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
            taps.weight[at] = static_cast<std::int32_t>(std::lround(w[k] / sum * kOne));
            given += taps.weight[at];
            if (w[k] > w[largest]) largest = k;
        }
        taps.weight[static_cast<std::size_t>(i) * taps.count + largest] += kOne - given;
    }
}

void CubicScaler::Scale(const std::uint32_t* source, int sourceWidth, int sourceHeight, int width, int height,
                        std::vector<std::uint32_t>& out) {
    if (!source || sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) {
        out.clear();
        return;
    }
    Make(across_, sourceWidth, width);
    Make(down_, sourceHeight, height);
    between_.resize(static_cast<std::size_t>(width) * sourceHeight);
    out.resize(static_cast<std::size_t>(width) * height);
    const int n = across_.count;
    for (int y = 0; y < sourceHeight; ++y) {
        const std::uint32_t* line = source + static_cast<std::size_t>(y) * sourceWidth;
        std::uint32_t* o = &between_[static_cast<std::size_t>(y) * width];
        for (int x = 0; x < width; ++x) {
            const int* index = &across_.index[static_cast<std::size_t>(x) * n];
            const std::int32_t* weight = &across_.weight[static_cast<std::size_t>(x) * n];
            std::int32_t r = 0, g = 0, b = 0;
            for (int k = 0; k < n; ++k) {
                const std::uint32_t p = line[index[k]];
                r += weight[k] * static_cast<std::int32_t>(p >> 16 & 0xFF);
                g += weight[k] * static_cast<std::int32_t>(p >> 8 & 0xFF);
                b += weight[k] * static_cast<std::int32_t>(p & 0xFF);
            }
            o[x] = Clamped(r, g, b);
        }
    }
    const int m = down_.count;
    for (int y = 0; y < height; ++y) {
        const int* index = &down_.index[static_cast<std::size_t>(y) * m];
        const std::int32_t* weight = &down_.weight[static_cast<std::size_t>(y) * m];
        std::uint32_t* o = &out[static_cast<std::size_t>(y) * width];
        for (int x = 0; x < width; ++x) {
            std::int32_t r = 0, g = 0, b = 0;
            for (int k = 0; k < m; ++k) {
                const std::uint32_t p = between_[static_cast<std::size_t>(index[k]) * width + x];
                r += weight[k] * static_cast<std::int32_t>(p >> 16 & 0xFF);
                g += weight[k] * static_cast<std::int32_t>(p >> 8 & 0xFF);
                b += weight[k] * static_cast<std::int32_t>(p & 0xFF);
            }
            o[x] = Clamped(r, g, b);
        }
    }
}

}  // namespace rastel
