#pragma once
#include <string>

namespace rastel {

// A frequency in MHz as the program writes it everywhere: four decimals,
// a half in the fifth rounded away from zero, then trailing zeros and a
// trailing point dropped ("48.25", "170", "48.2813").
std::string FormatFreq(double mhz);

// value with exactly this many decimals, and a point whatever the C
// library's locale: for numbers that leave the program in another form than
// FormatFreq's ("48250000.000000" in rigctld's state, "471.50 MHz").
std::string FormatFixed(double value, int decimals);

}  // namespace rastel
