/*
 * Turns the FM survey's finds into text in one of four formats, chosen from a file's name or from
 * a format word, and into plain lines for a terminal. WriteRadioSurvey hands each format to its
 * own writer, which builds the whole text in one string and returns it. Each writer reads RDS
 * through RdsName, RdsText and RdsPi, so a name or text appears only once its RDS state marks it
 * complete, with unprintable bytes shown as '?'. Where a list needs a name and RDS gave none,
 * RadioStationName falls back to the frequency.
 */
#include "survey/radio_lists.h"

#include <cmath>
#include <cstdio>

#include "common/format_freq.h"
#include "common/json_string.h"
#include "common/xml_text.h"

namespace rastel {

namespace {

// The size check comes first so that the subtraction cannot wrap; an empty end always matches.
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Lowercases ASCII letters only and leaves every other byte as it is, so ".CSV" and ".csv" ask for
// the same format.
std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// Rounds to the nearest hertz, so 95.05 MHz becomes 95050000 even where the product lands just
// below it.
long long Hz(double mhz) { return std::llround(mhz * 1e6); }

// Each byte below 0x20 or above 0x7E becomes one '?', so the length stays the same and no control
// byte such as a newline survives.
std::string Shown(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    }
    return out;
}

// A CSV field as RFC 4180 has it: quoted where a comma or a quote would
// otherwise split it.
std::string CsvField(const std::string& text) {
    // A field without a comma or quote goes out bare; otherwise it is wrapped in quotes with each
    // quote doubled: a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// One header row, then one row per find in the given order; stereo is 1 or 0, and the PI column
// needs no quoting because RdsPi gives only hex digits or nothing.
std::string Csv(const std::vector<RadioFind>& stations) {
    std::string out = "frequency_mhz,name,signal,stereo,pi,ps,radiotext\n";
    for (const RadioFind& f : stations) {
        out += FormatFreq(f.Station.Mhz) + "," + CsvField(RadioStationName(f)) + "," + std::to_string(f.Station.Signal.Percent) +
               "," + (f.Station.Signal.Stereo ? "1" : "0") + "," + RdsPi(f.Rds) + "," + CsvField(RdsName(f.Rds)) + "," +
               CsvField(RdsText(f.Rds)) + "\n";
    }
    return out;
}

// What RDS did not give whole is null, as rastelctl's status --json has it.
std::string JsonOrNull(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

// The band object comes first, then the stations one object per line; name always has a value
// through RadioStationName, while PS, radio text and PI are null until complete.
std::string Json(const std::vector<RadioFind>& stations, const RadioBand& band) {
    std::string out = "{\"band\": {\"name\": " + JsonString(std::string(band.Name)) + ", \"low_mhz\": " + FormatFreq(band.Low) +
                      ", \"high_mhz\": " + FormatFreq(band.High) + "}, \"stations\": [";
    // The separator depends on the index, so no comma follows the last object.
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const RadioFind& f = stations[i];
        out += std::string(i ? ",\n  " : "\n  ") + "{\"frequency_mhz\": " + FormatFreq(f.Station.Mhz) +
               ", \"frequency_hz\": " + std::to_string(Hz(f.Station.Mhz)) + ", \"name\": " + JsonString(RadioStationName(f)) +
               ", \"signal\": " + std::to_string(f.Station.Signal.Percent) +
               ", \"stereo\": " + (f.Station.Signal.Stereo ? "true" : "false") + ", \"ps\": " + JsonOrNull(RdsName(f.Rds)) +
               ", \"radiotext\": " + JsonOrNull(RdsText(f.Rds)) + ", \"pi\": " + JsonOrNull(RdsPi(f.Rds)) + "}";
    }
    // With no stations the array closes on the same line: "stations": []}.
    return out + (stations.empty() ? "]}\n" : "\n]}\n");
}

// radio reads each line with sscanf "%d=%30[^\n]": the frequency in Hz, and
// a name of 1 to 30 characters to the line's end. A line that begins with a
// digit and '=' would be a preset key's, which no frequency's line does.
std::string RadioFile(const std::vector<RadioFind>& stations) {
    // Writes a comment line and the [Stations] header, then one Hz=name line per station.
    std::string out = "# FM stations found by Rastel's radio survey, for xawtv's radio (~/.radio)\n[Stations]\n";
    for (const RadioFind& f : stations) {
        // Cut to 30 bytes, the most the reader's %30[^\n] takes; the frequency fallback such as
        // "95.05 MHz" fits well within that.
        std::string name = RadioStationName(f).substr(0, 30);
        out += std::to_string(Hz(f.Station.Mhz)) + "=" + name + "\n";
    }
    return out;
}

// The title counts the stations, singular for one: three give "Radio survey: 3 stations, "
// followed by the band's name and range.
std::string Html(const std::vector<RadioFind>& stations, const RadioBand& band) {
    const std::string range = FormatFreq(band.Low) + " to " + FormatFreq(band.High) + " MHz";
    const std::string title = "Radio survey: " + std::to_string(stations.size()) +
                              (stations.size() == 1 ? " station, " : " stations, ") + std::string(band.Name) + " " + range;
    // The stylesheet sits inside the page, black on white, and page-break-inside: avoid keeps each
    // row whole on paper.
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + XmlText(title) +
        "</title>\n<style>\n"
        "body { font-family: sans-serif; color: #000; background: #fff; margin: 1.5em; }\n"
        "table { border-collapse: collapse; }\n"
        "th, td { border: 1px solid #999; padding: 0.3em 0.6em; text-align: left; vertical-align: middle; }\n"
        "td.number { text-align: right; }\n"
        "tr { page-break-inside: avoid; }\n"
        "</style>\n</head>\n<body>\n<h1>" + XmlText(title) + "</h1>\n"
        "<table>\n<thead>\n<tr><th>Frequency</th><th>Name</th><th>Signal</th><th>Sound</th><th>PI</th><th>Radio text</th></tr>\n"
        "</thead>\n<tbody>\n";
    // A missing RDS value shows as an em dash rather than an empty cell; other text goes through
    // XmlText before it enters the markup.
    const auto cell = [](const std::string& text) { return text.empty() ? std::string("&mdash;") : XmlText(text); };
    for (const RadioFind& f : stations) {
        // The name column takes RdsName rather than RadioStationName, so a station without a
        // complete PS shows a dash beside its frequency instead of repeating it.
        out += "<tr><td class=\"number\">" + FormatFreq(f.Station.Mhz) + " MHz</td><td>" + cell(RdsName(f.Rds)) +
               "</td><td class=\"number\">" + std::to_string(f.Station.Signal.Percent) + " %</td><td>" +
               (f.Station.Signal.Stereo ? "stereo" : "mono") + "</td><td>" + cell(RdsPi(f.Rds)) + "</td><td>" +
               cell(RdsText(f.Rds)) + "</td></tr>\n";
    }
    return out + "</tbody>\n</table>\n</body>\n</html>\n";
}

}  // namespace

// Only the part after the last '/' counts; without a '/', rfind gives npos, which wraps to 0 when
// 1 is added, so the whole path is used. Checks run in order, and a name matching none gives
// nullopt.
std::optional<RadioFormat> RadioFormatForFile(const std::string& path) {
    const std::string name = Lower(path.substr(path.rfind('/') + 1));
    if (name == ".radio" || EndsWith(name, ".radio")) return RadioFormat::Radio;
    if (EndsWith(name, ".csv")) return RadioFormat::Csv;
    if (EndsWith(name, ".json")) return RadioFormat::Json;
    if (EndsWith(name, ".html") || EndsWith(name, ".htm")) return RadioFormat::Html;
    return std::nullopt;
}

// Exact, case-sensitive words: "CSV" gives nullopt.
std::optional<RadioFormat> RadioFormatByName(const std::string& name) {
    if (name == "csv") return RadioFormat::Csv;
    if (name == "json") return RadioFormat::Json;
    if (name == "radio") return RadioFormat::Radio;
    if (name == "html") return RadioFormat::Html;
    return std::nullopt;
}

// The cases cover each enumerator; the empty return is reached only by a value outside them.
std::string WriteRadioSurvey(RadioFormat format, const std::vector<RadioFind>& stations, const RadioBand& band) {
    switch (format) {
        case RadioFormat::Csv: return Csv(stations);
        case RadioFormat::Json: return Json(stations, band);
        case RadioFormat::Radio: return RadioFile(stations);
        case RadioFormat::Html: return Html(stations, band);
    }
    return {};
}

// The RDS name is added only when complete; without it the line ends at mono or stereo, with no
// frequency fallback.
std::string RadioSurveyLines(const std::vector<RadioFind>& stations) {
    std::string out;
    for (const RadioFind& f : stations) {
        out += FormatFreq(f.Station.Mhz) + " MHz, signal " + std::to_string(f.Station.Signal.Percent) + " %, " +
               (f.Station.Signal.Stereo ? "stereo" : "mono");
        if (const std::string name = RdsName(f.Rds); !name.empty()) out += ", " + name;
        out += "\n";
    }
    return out;
}

// Both the state and its completion flag must be there: a partly received PS gives an empty
// string, just as no RDS does.
std::string RdsName(const std::optional<RdsState>& rds) {
    return rds && rds->psComplete ? Shown(rds->ps) : std::string();
}

std::string RdsText(const std::optional<RdsState>& rds) {
    return rds && rds->rtComplete ? Shown(rds->rt) : std::string();
}

// Four uppercase hex digits, zero-padded; the five-byte buffer holds them and the terminator, and
// the cast makes the argument match %X.
std::string RdsPi(const std::optional<RdsState>& rds) {
    if (!rds || !rds->piValid) return {};
    char text[5];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(rds->pi));
    return text;
}

// The fallback has two decimals, so 95 MHz shows as "95.00 MHz".
std::string RadioStationName(const RadioFind& find) {
    const std::string name = RdsName(find.Rds);
    return name.empty() ? FormatFixed(find.Station.Mhz, 2) + " MHz" : name;
}

}  // namespace rastel
