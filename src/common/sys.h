#pragma once
#include <cstdint>
#include <string>

namespace rastel {

// Two upper-case hex digits, high digit first: 0xC0 gives "C0".
std::string ByteToHex(std::uint8_t b);

}  // namespace rastel
