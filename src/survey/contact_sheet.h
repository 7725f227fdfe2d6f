#pragma once
#include <string>
#include <vector>

#include "survey/station_lists.h"

namespace rastel {

// One page with everything inside it (the band map and each station's
// thumbnail as data: URLs): no other files, no script, nothing from the
// network; black on white, so that it prints.
std::string ContactSheet(const std::vector<SurveyStation>& stations, const SurveyExtras& extras);

}  // namespace rastel
