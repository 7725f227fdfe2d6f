#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "picture/frame.h"

namespace rastel {

// A frame as a PNG file's bytes (8-bit RGB, libpng); empty, with the reason,
// when it cannot be encoded.
std::vector<std::uint8_t> EncodePng(const RgbFrame& frame, std::string* error = nullptr);

}  // namespace rastel
