#pragma once
#include "picture/frame.h"

namespace rastel {

// The frame made smaller, each pixel the mean of the ones it covers (a
// thumbnail of noise stays noise, of bars stays bars).
RgbFrame Shrunk(const RgbFrame& frame, int width, int height);

}  // namespace rastel
