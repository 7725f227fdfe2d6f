#include "picture/sim_picture.h"

#include <cmath>

namespace rastel {

namespace {
constexpr double kColourWithin = 0.25;
constexpr double kPictureWithin = 1.0;

std::uint64_t Next(std::uint64_t& state) {  // xorshift64*: noise, not secrets
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
}
}  // namespace

RgbFrame SimulatedPicture(const std::vector<double>& carriersMHz, double tunedMHz, int width, int height,
                          std::uint64_t frameNumber) {
    RgbFrame frame;
    DrawSimulatedPicture(frame, carriersMHz, tunedMHz, width, height, frameNumber);
    return frame;
}

void DrawSimulatedPicture(RgbFrame& frame, const std::vector<double>& carriersMHz, double tunedMHz, int width,
                          int height, std::uint64_t frameNumber) {
    if (width <= 0 || height <= 0) {
        frame = {};
        return;
    }
    frame.width = width;
    frame.height = height;
    frame.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    double nearest = 1e9;
    for (double c : carriersMHz) nearest = std::min(nearest, std::fabs(tunedMHz - c));

    if (nearest > kPictureWithin) {
        std::uint64_t state = 0x9E3779B97F4A7C15ULL ^ (frameNumber + 1) * 0xBF58476D1CE4E5B9ULL;
        // Eight grey pixels from each draw of the generator.
        std::uint8_t* p = frame.rgb.data();
        const std::size_t pixels = frame.rgb.size() / 3;
        for (std::size_t i = 0; i < pixels; i += 8) {
            std::uint64_t bits = Next(state);
            for (std::size_t k = i; k < i + 8 && k < pixels; ++k, bits >>= 8, p += 3) {
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(bits);
            }
        }
        return;
    }
    const bool colour = nearest <= kColourWithin;
    for (int x = 0; x < width; ++x) {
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
}

}  // namespace rastel
