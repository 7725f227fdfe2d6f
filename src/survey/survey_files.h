#pragma once
#include <optional>
#include <string>
#include <vector>

#include "survey/survey.h"

namespace rastel {

// The survey's stations as other TV programs read them, and as tables.
enum class SurveyFormat {
    Tvtime,  // tvtime's ~/.tvtime/stationlist.xml: custom frequencies in MHz
    Xawtv,   // xawtv's ~/.xawtv (read by xawtv, motv, fbtv, v4lctl): a section per station with its freq
    Csv,
    Json,
};

// The format a file's name asks for: stationlist.xml or *.xml, .xawtv,
// xawtvrc or *.xawtv, *.csv, *.json.
std::optional<SurveyFormat> FormatForFile(const std::string& path);
std::optional<SurveyFormat> FormatByName(const std::string& name);  // "tvtime", "xawtv", "csv", "json"

std::string WriteSurvey(SurveyFormat format, const std::vector<SurveyStation>& stations);

// One line per station: "frequency_hz channel offset_khz lock afc", as the
// remote control answers.
std::string SurveyLines(const std::vector<SurveyStation>& stations);

}  // namespace rastel
