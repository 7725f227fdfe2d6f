#pragma once
#include <optional>
#include <string>
#include <vector>

#include "rds/rds_decoder.h"
#include "tuning/radio_core.h"

namespace rastel {

// A station of the radio survey: where the search settled, and what its RDS
// gave within the wait (nothing: the card has no RDS decoder).
struct RadioFind {
    RadioStation Station;
    std::optional<RdsState> Rds;
};

// The radio survey's stations as other programs read them, and as tables.
enum class RadioFormat {
    Csv,
    Json,
    Radio,  // xawtv's radio: its ~/.radio, a [Stations] section of Hz=name
    Html,   // a sheet to print: the band and each station, no pictures
};

// The format a file's name asks for: .radio or *.radio, *.csv, *.json,
// *.html or *.htm.
std::optional<RadioFormat> RadioFormatForFile(const std::string& path);
std::optional<RadioFormat> RadioFormatByName(const std::string& name);  // "csv", "json", "radio", "html"

std::string WriteRadioSurvey(RadioFormat format, const std::vector<RadioFind>& stations, const RadioBand& band);
// One line a station, for people: "95 MHz, signal 80 %, stereo, P.ONE".
std::string RadioSurveyLines(const std::vector<RadioFind>& stations);

// What RDS gave, as the files and rastelctl write it: the name and the
// text only once whole, each byte that is not printable ASCII (RDS's own
// character set above it, a control code) as '?', so that no file or
// terminal is handed bytes it cannot show; empty where nothing was
// received whole.
std::string RdsName(const std::optional<RdsState>& rds);
std::string RdsText(const std::optional<RdsState>& rds);
// "D3C2": four hex digits; empty without a PI.
std::string RdsPi(const std::optional<RdsState>& rds);

// The name a station goes by in a list: its RDS name, else its frequency
// ("95.05 MHz").
std::string RadioStationName(const RadioFind& find);

}  // namespace rastel
