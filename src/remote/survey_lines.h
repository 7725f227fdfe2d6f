#pragma once
#include <string>
#include <vector>

#include "survey/survey.h"

namespace rastel {

// One line per station, five fields apart at single spaces, as the remote
// control answers rastel_survey (and rastelctl survey prints by default):
// "frequency_hz name offset_khz lock afc", the name one word ("E5", or off a
// channel the frequency, "475.50MHz") and the offset from the nearest
// channel's carrier.
std::string SurveyLines(const std::vector<SurveyStation>& stations);

}  // namespace rastel
