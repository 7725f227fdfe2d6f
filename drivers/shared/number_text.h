#pragma once
#include <charconv>
#include <string>

namespace rastel::driver {

// value with this many decimals, whatever the C library's locale: a driver
// runs inside a program that has set it from the environment, and "%.2f"
// would write a decimal comma under cs_CZ.
inline std::string Fixed(double value, int decimals) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr);
}

}  // namespace rastel::driver
