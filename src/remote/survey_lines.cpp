/*
 * Formats surveyed stations as text, one line per station: frequency in whole hertz, name with its
 * spaces removed, offset, lock flag and AFC level.
 */
#include "remote/survey_lines.h"

#include <cmath>

namespace rastel {

std::string SurveyLines(const std::vector<SurveyStation>& stations) {
    std::string out;
    for (const SurveyStation& s : stations) {
        std::string name = s.Name();
        std::erase(name, ' ');  // "475.50 MHz" as one field: "475.50MHz"
        // Rounding mhz times 1e6 gives whole hertz, so 475.5 becomes 475500000; the lock flag
        // prints as 1 or 0.
        out += std::to_string(std::llround(s.mhz * 1e6)) + " " + name + " " + std::to_string(s.offsetKhz) + " " +
               (s.locked ? "1" : "0") + " " + std::to_string(s.afcLevel) + "\n";
    }
    return out;
}

}  // namespace rastel
