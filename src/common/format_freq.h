#pragma once
#include <string>

namespace rastel {

// A frequency in MHz as the program writes it everywhere: four decimals,
// a half in the fifth rounded away from zero, then trailing zeros and a
// trailing point dropped ("48.25", "170", "48.2813").
std::string FormatFreq(double mhz);

}  // namespace rastel
