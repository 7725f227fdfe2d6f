#pragma once
#include <cstdint>
#include <vector>

#include "picture/frame.h"

namespace rastel {

// The simulated tuner's picture, by the rule of the kernel's virtual TV card
// (vivid): within 0.25 MHz of a station's picture carrier its 75 % colour
// bars, within 1 MHz the same bars without colour, and noise elsewhere.
// frameNumber seeds the noise, so that two frames of it differ. Across a
// band of the picture (its seventh eighth from the top) a white bar moves
// to the right at each field, as a camera's picture moves between the two
// moments a frame's fields are taken at: the frame's fields are laid out as
// layout says, the first in time the earlier moment. A single field
// (TopField, BottomField) is frameNumber's field of the stream, height its
// own lines.
RgbFrame SimulatedPicture(const std::vector<double>& carriersMHz, double tunedMHz, int width, int height,
                          std::uint64_t frameNumber, FieldLayout layout = FieldLayout::InterleavedTopFirst);
// The same into a frame of the caller's, whose buffer is kept: 25 frames a
// second of 1.2 MB each are not allocated and freed.
void DrawSimulatedPicture(RgbFrame& frame, const std::vector<double>& carriersMHz, double tunedMHz, int width,
                          int height, std::uint64_t frameNumber, FieldLayout layout = FieldLayout::InterleavedTopFirst);

// Where the moving bar's left edge is in the field taken at moment field
// (two a frame), and how wide it is, in a picture width pixels wide; the
// rows of the picture (of both fields) it crosses.
int SimulatedBarLeft(std::uint64_t field, int width);
int SimulatedBarWidth(int width);
struct RowSpan {
    int first, end;
};
RowSpan SimulatedBarRows(int pictureHeight);
inline constexpr std::uint8_t kBarWhite = 255;

// The eight bars, left to right, as vivid draws them at 75 %: white, yellow,
// cyan, green, magenta, red, blue, black.
inline constexpr std::uint8_t kColourBars[8][3] = {
    {191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0}, {191, 0, 191}, {191, 0, 0}, {0, 0, 191}, {0, 0, 0},
};

}  // namespace rastel
