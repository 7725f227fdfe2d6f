#pragma once
#include "picture/frame.h"
#include "picture/wss.h"

namespace rastel {

// The frame as it is to be shown, in square pixels: the part of its height
// that aspect holds, as high as the frame and as wide as its shape says
// (768x576 for 4:3 PAL, 1024x576 for 16:9), scaled bilinearly.
RgbFrame AtAspect(const RgbFrame& frame, const PictureAspect& aspect);

}  // namespace rastel
