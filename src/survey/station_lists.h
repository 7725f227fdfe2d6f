#pragma once
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "survey/survey.h"

namespace rastel {

// The survey's stations as other TV programs read them, and as tables; the
// contact sheet (contact_sheet.h) among them.
enum class SurveyFormat {
    Tvtime,  // tvtime's ~/.tvtime/stationlist.xml: custom frequencies in MHz
    Xawtv,   // xawtv's ~/.xawtv (read by xawtv, motv, fbtv, v4lctl): a section per station with its freq
    Csv,
    Json,
    Html,    // a contact sheet: one self-contained page, the band map and each station's picture
};

// The format a file's name asks for: stationlist.xml or *.xml, .xawtv,
// xawtvrc or *.xawtv, *.csv, *.json, *.html or *.htm.
std::optional<SurveyFormat> FormatForFile(const std::string& path);
std::optional<SurveyFormat> FormatByName(const std::string& name);  // "tvtime", "xawtv", "csv", "json", "html"

// What some formats take beyond the stations.
struct SurveyExtras {
    const std::vector<SurveySample>* samples = nullptr;  // the contact sheet's band map
    double lowMHz = kTunerLowest, highMHz = kTunerHighest;
    bool thumbnailFiles = false;  // JSON names each station's ThumbnailName, where it has a thumbnail
    // The contact sheet's: its language (the interface's), when the survey
    // ran, and the settings it ran with (none: none was found).
    bool english = true;
    std::optional<std::time_t> surveyed;
    std::optional<std::string> settingsFile;
};

std::string WriteSurvey(SurveyFormat format, const std::vector<SurveyStation>& stations, const SurveyExtras& extras = {});

// A station's thumbnail as a file of its own, named by its frequency in MHz
// with four digits each side of the point, so that the names sort as the
// frequencies do, and its channel when it is on one: "0175.2500MHz-E5.png",
// "0475.5000MHz.png".
std::string ThumbnailName(const SurveyStation& station);

// The class as the files write it: "colour picture" and so on; empty
// without a picture.
std::string PictureWords(const SurveyStation& station);

}  // namespace rastel
