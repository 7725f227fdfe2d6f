#pragma once
// A reference for the frequency text, built another way than the program's:
// the double's complete decimal expansion (finite for every double), rounded
// by its digits.
#include <charconv>
#include <cmath>
#include <string>

namespace rastel::testing {

inline std::string ReferenceFormatFreq(double x) {
    char buf[1500];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, 1100);
    std::string d(buf, res.ptr);  // exact: no double has more than 1074 decimals
    const std::size_t point = d.find('.');
    const bool up = d[point + 5] >= '5';  // the rest is a half or more exactly then
    d.resize(point + 5);
    if (up) {
        for (std::size_t i = d.size(); i-- > 0;) {
            if (d[i] == '.') continue;
            if (d[i] != '9') {
                ++d[i];
                break;
            }
            d[i] = '0';
            if (i == 0) d.insert(d.begin(), '1');
        }
    }
    while (d.back() == '0') d.pop_back();
    if (d.back() == '.') d.pop_back();
    if (std::signbit(x) && d != "0") d.insert(d.begin(), '-');
    return d;
}

}  // namespace rastel::testing
