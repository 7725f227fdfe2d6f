#pragma once
#include <string>

namespace rastel::sim {

// The simulator's settings as people write them: blanks at either end are
// none of the value, and words are taken without case. Both by the C locale's
// classes, whatever the program's locale.
std::string Trim(std::string s);
std::string Lower(std::string s);

}  // namespace rastel::sim
