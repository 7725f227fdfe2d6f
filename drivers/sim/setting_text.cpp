/*
 * Locale-independent trimming and lowering of setting text, and a list splitter that keeps a
 * decimal comma's number whole.
 */
#include "setting_text.h"

#include <algorithm>

namespace rastel::sim {

namespace {
// The C locale's six blanks, tested by value so that no locale changes them.
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsSeparator(char c) { return c == ',' || IsBlank(static_cast<unsigned char>(c)); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string Trim(std::string s) {
    const auto notBlank = [](unsigned char c) { return !IsBlank(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notBlank));
    s.erase(std::find_if(s.rbegin(), s.rend(), notBlank).base(), s.end());
    return s;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); });
    return s;
}

void ForEachListed(const std::string& value, const std::function<void(const std::string&)>& entry,
                   const std::function<void(const std::string& whole, const std::string& fraction)>& decimalComma) {
    std::size_t i = 0;
    while (i < value.size()) {
        if (IsSeparator(value[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < value.size() && !IsSeparator(value[end])) ++end;
        const std::string item = value.substr(i, end - i);
        // "175,25, 180" goes to decimalComma("175", "25"), then to entry("180"), but "175, 25"
        // gives two entries, since a blank follows the comma, and "a,5" gives "a" and "5".
        if (end + 1 < value.size() && value[end] == ',' && IsDigit(value[end + 1]) &&
            std::all_of(item.begin(), item.end(), IsDigit)) {
            std::size_t after = end + 1;
            while (after < value.size() && !IsSeparator(value[after])) ++after;
            decimalComma(item, value.substr(end + 1, after - end - 1));
            i = after;
            continue;
        }
        i = end;
        entry(item);
    }
}

}  // namespace rastel::sim
