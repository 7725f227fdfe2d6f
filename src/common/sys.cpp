/*
 * Formats a byte as two hex digits, one table lookup per nibble.
 */
#include "common/sys.h"

namespace rastel {

std::string ByteToHex(std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[b >> 4], kDigits[b & 0x0F]};
}

}  // namespace rastel
