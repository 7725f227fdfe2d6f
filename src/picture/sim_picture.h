#pragma once
#include <cstdint>
#include <vector>

#include "picture/frame.h"

namespace rastel {

// The simulated tuner's picture, by the rule of the kernel's virtual TV card
// (vivid): within 0.25 MHz of a station's picture carrier its 75 % colour
// bars, within 1 MHz the same bars without colour, and noise elsewhere.
// frameNumber seeds the noise, so that two frames of it differ.
RgbFrame SimulatedPicture(const std::vector<double>& carriersMHz, double tunedMHz, int width, int height,
                          std::uint64_t frameNumber);
// The same into a frame of the caller's, whose buffer is kept: 25 frames a
// second of 1.2 MB each are not allocated and freed.
void DrawSimulatedPicture(RgbFrame& frame, const std::vector<double>& carriersMHz, double tunedMHz, int width,
                          int height, std::uint64_t frameNumber);

// The eight bars, left to right, as vivid draws them at 75 %: white, yellow,
// cyan, green, magenta, red, blue, black.
inline constexpr std::uint8_t kColourBars[8][3] = {
    {191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0}, {191, 0, 191}, {191, 0, 0}, {0, 0, 191}, {0, 0, 0},
};

}  // namespace rastel
