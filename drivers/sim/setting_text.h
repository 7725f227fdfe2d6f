#pragma once
#include <functional>
#include <string>

namespace rastel::sim {

// The simulator's settings as people write them: blanks at either end are
// none of the value, and words are taken without case. Both by the C locale's
// classes, whatever the program's locale.
std::string Trim(std::string s);
std::string Lower(std::string s);

// The entries of a list of stations, separated by commas and blanks, each
// given to `entry` in turn. A comma between a whole number and more digits
// is the decimal comma of a Czech or German hand ("175,25"): read as two
// entries, 175 and 25, it would place a station where none was meant, so it
// goes to `decimalComma` as the number and its fraction instead.
void ForEachListed(const std::string& value, const std::function<void(const std::string&)>& entry,
                   const std::function<void(const std::string& whole, const std::string& fraction)>& decimalComma);

}  // namespace rastel::sim
