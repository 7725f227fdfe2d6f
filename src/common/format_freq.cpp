#include "common/format_freq.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace rastel {

namespace {

// |x| with exactly four decimals, a half in the fifth rounded away from zero,
// decided on the double's exact value: x is m * 2^e with a 53-bit m, so
// x * 10000 is a binary fraction whose whole part and remainder are exact in
// 128-bit integers. Rounding the shortest decimal text instead would round
// twice (48.27434999... reads "48.27435" and would wrongly become 48.2744).
std::string FourDecimals(double x) {
    const double a = std::fabs(x);
    if (a >= 0x1p60) {
        // Every double this large is a whole number: its text is exact as it is.
        char buf[400];
        const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, 4);
        return std::string(buf, res.ptr);
    }
    int exponent = 0;
    const double fraction = std::frexp(a, &exponent);  // a = fraction * 2^exponent, fraction in [0.5, 1)
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    exponent -= 53;

    using u128 = unsigned __int128;
    const u128 scaled = static_cast<u128>(mantissa) * 10000u;  // below 2^67
    u128 whole = 0;
    if (exponent >= 0) {
        whole = scaled << exponent;  // exponent <= 7 below 2^60
    } else if (-exponent < 128) {
        const int shift = -exponent;
        whole = scaled >> shift;
        const u128 remainder = scaled - (whole << shift);
        if (remainder >= (u128{1} << (shift - 1))) ++whole;
    }  // else: far below half of the last decimal

    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(whole % 10)));
        whole /= 10;
    } while (whole != 0);
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    digits.insert(digits.size() - 4, 1, '.');
    return digits;
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
    char text[400];  // a double's whole part has at most 309 digits
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

std::string FormatFreq(double mhz) {
    if (!std::isfinite(mhz)) return std::isnan(mhz) ? "NAN" : (mhz > 0 ? "INF" : "-INF");

    std::string text = FourDecimals(mhz);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (std::signbit(mhz) && text != "0") text.insert(text.begin(), '-');
    return text;
}

}  // namespace rastel
