#include "survey/survey_files.h"

#include <cmath>

#include "common/format_freq.h"
#include "common/json_string.h"

namespace rastel {

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string Xml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string Hz(double mhz) { return std::to_string(std::llround(mhz * 1e6)); }

// tvtime keeps a list per norm and frequency table; the scanner's "Custom"
// band takes a frequency in MHz as its channel.
std::string Tvtime(const std::vector<SurveyStation>& stations) {
    std::string out =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE stationlist PUBLIC \"-//tvtime//DTD stationlist 1.0//EN\" "
        "\"http://tvtime.sourceforge.net/DTD/stationlist1.dtd\">\n"
        "<stationlist xmlns=\"http://tvtime.sourceforge.net/DTD/\">\n"
        "  <list norm=\"PAL\" frequencies=\"Custom\">\n";
    int position = 0;
    for (const SurveyStation& s : stations) {
        out += "    <station name=\"" + Xml(s.Name()) + "\" active=\"1\" position=\"" + std::to_string(position++) +
               "\" band=\"Custom\" channel=\"" + FormatFreq(s.mhz) + "MHz\" finetune=\"0\"/>\n";
    }
    return out + "  </list>\n</stationlist>\n";
}

// xawtv's config: a section per station, its picture carrier as freq (MHz),
// which stands above the channel table.
std::string Xawtv(const std::vector<SurveyStation>& stations) {
    std::string out = "# TV stations found by Rastel's band survey\n[global]\nfreqtab = europe-west\n\n[defaults]\nnorm = pal\n";
    for (const SurveyStation& s : stations) out += "\n[" + s.Name() + "]\nfreq = " + FormatFreq(s.mhz) + "\n";
    return out;
}

std::string Csv(const std::vector<SurveyStation>& stations) {
    std::string out = "frequency_mhz,name,channel,offset_khz,lock,afc,status\n";
    for (const SurveyStation& s : stations) {
        out += FormatFreq(s.mhz) + "," + s.Name() + "," + s.channel + "," + std::to_string(s.offsetKhz) + "," +
               (s.locked ? "1" : "0") + "," + std::to_string(s.afcLevel) + "," + std::to_string(s.status) + "\n";
    }
    return out;
}

std::string JsonList(const std::vector<SurveyStation>& stations) {
    std::string out = "{\"stations\": [";
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const SurveyStation& s = stations[i];
        out += std::string(i ? ",\n  " : "\n  ") + "{\"frequency_mhz\": " + FormatFreq(s.mhz) +
               ", \"frequency_hz\": " + Hz(s.mhz) + ", \"name\": " + JsonString(s.Name()) + ", \"channel\": " +
               JsonString(s.channel) + ", \"offset_khz\": " + std::to_string(s.offsetKhz) +
               ", \"lock\": " + (s.locked ? "true" : "false") + ", \"afc\": " + std::to_string(s.afcLevel) +
               ", \"status\": " + std::to_string(s.status) + "}";
    }
    return out + (stations.empty() ? "]}\n" : "\n]}\n");
}

}  // namespace

std::optional<SurveyFormat> FormatForFile(const std::string& path) {
    const std::string name = Lower(path.substr(path.rfind('/') + 1));
    if (EndsWith(name, ".xml")) return SurveyFormat::Tvtime;
    if (name == ".xawtv" || name == "xawtvrc" || EndsWith(name, ".xawtv")) return SurveyFormat::Xawtv;
    if (EndsWith(name, ".csv")) return SurveyFormat::Csv;
    if (EndsWith(name, ".json")) return SurveyFormat::Json;
    return std::nullopt;
}

std::optional<SurveyFormat> FormatByName(const std::string& name) {
    if (name == "tvtime") return SurveyFormat::Tvtime;
    if (name == "xawtv") return SurveyFormat::Xawtv;
    if (name == "csv") return SurveyFormat::Csv;
    if (name == "json") return SurveyFormat::Json;
    return std::nullopt;
}

std::string WriteSurvey(SurveyFormat format, const std::vector<SurveyStation>& stations) {
    switch (format) {
        case SurveyFormat::Tvtime: return Tvtime(stations);
        case SurveyFormat::Xawtv: return Xawtv(stations);
        case SurveyFormat::Csv: return Csv(stations);
        case SurveyFormat::Json: return JsonList(stations);
    }
    return {};
}

std::string SurveyLines(const std::vector<SurveyStation>& stations) {
    std::string out;
    for (const SurveyStation& s : stations) {
        out += Hz(s.mhz) + " " + s.Name() + " " + std::to_string(s.offsetKhz) + " " + (s.locked ? "1" : "0") + " " +
               std::to_string(s.afcLevel) + "\n";
    }
    return out;
}

}  // namespace rastel
