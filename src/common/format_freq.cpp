#include "common/format_freq.h"

#include <charconv>
#include <cmath>
#include <string>

namespace rastel {

namespace {

// Rounds a plain decimal string ("123.456789", no sign, no exponent) to four
// decimals, half away from zero, and returns it with exactly four decimals.
std::string RoundToFourDecimals(std::string digits) {
    std::size_t point = digits.find('.');
    if (point == std::string::npos) {
        point = digits.size();
        digits += '.';
    }
    digits.append(5, '0');  // room for the fifth decimal that decides the rounding
    const bool roundUp = digits[point + 5] >= '5';
    digits.resize(point + 5);
    if (roundUp) {
        std::size_t i = digits.size();
        while (i-- > 0) {
            if (digits[i] == '.') continue;
            if (digits[i] != '9') {
                ++digits[i];
                break;
            }
            digits[i] = '0';
            if (i == 0) digits.insert(digits.begin(), '1');
        }
    }
    return digits;
}

}  // namespace

std::string FormatFreq(double mhz) {
    if (!std::isfinite(mhz)) return std::isnan(mhz) ? "NAN" : (mhz > 0 ? "INF" : "-INF");

    // The shortest decimal that reads back as the same double is the value the
    // user meant; rounding its digits avoids binary noise such as 0.x4999999.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(mhz), std::chars_format::fixed);
    std::string text = RoundToFourDecimals(std::string(buf, res.ptr));

    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (std::signbit(mhz) && text != "0") text.insert(text.begin(), '-');
    return text;
}

}  // namespace rastel
