/*
 * Turns the band survey's stations into tvtime and xawtv configuration files, a CSV table, a JSON
 * list or an HTML page built by ContactSheet, with the format taken from a file's name or a format
 * word. WriteSurvey picks the writer, and each writer returns the complete text. SurveyExtras
 * carries what only some formats use: the JSON writer reads thumbnailFiles, and the whole struct
 * goes on to ContactSheet. Each writer except the contact sheet lists a station under
 * SurveyStation::Name, so a station close to a channel's carrier goes by that channel's name.
 */
#include "survey/station_lists.h"

#include <cctype>
#include <cmath>

#include "common/format_freq.h"
#include "common/json_string.h"
#include "common/xml_text.h"
#include "picture/quality.h"
#include "survey/contact_sheet.h"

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

// Rounded to whole hertz and returned as text, ready to drop into the JSON.
std::string Hz(double mhz) { return std::to_string(std::llround(mhz * 1e6)); }

// tvtime keeps a list per norm and frequency table; the scanner's "Custom"
// band takes a frequency in MHz as its channel.
std::string Tvtime(const std::vector<SurveyStation>& stations) {
    // A single list with the norm fixed at PAL and the Custom table; positions count from 0 in
    // input order, and each channel is the frequency followed by MHz, such as "175.25MHz".
    std::string out =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE stationlist PUBLIC \"-//tvtime//DTD stationlist 1.0//EN\" "
        "\"http://tvtime.sourceforge.net/DTD/stationlist1.dtd\">\n"
        "<stationlist xmlns=\"http://tvtime.sourceforge.net/DTD/\">\n"
        "  <list norm=\"PAL\" frequencies=\"Custom\">\n";
    int position = 0;
    for (const SurveyStation& s : stations) {
        out += "    <station name=\"" + XmlText(s.Name()) + "\" active=\"1\" position=\"" + std::to_string(position++) +
               "\" band=\"Custom\" channel=\"" + FormatFreq(s.mhz) + "MHz\" finetune=\"0\"/>\n";
    }
    return out + "  </list>\n</stationlist>\n";
}

// xawtv's config: a section per station, its picture carrier as freq (MHz),
// which stands above the channel table.
std::string Xawtv(const std::vector<SurveyStation>& stations) {
    // The global freqtab and the default PAL norm come first; each station then gets a section
    // named by Name() with its frequency in MHz.
    std::string out = "# TV stations found by Rastel's band survey\n[global]\nfreqtab = europe-west\n\n[defaults]\nnorm = pal\n";
    for (const SurveyStation& s : stations) out += "\n[" + s.Name() + "]\nfreq = " + FormatFreq(s.mhz) + "\n";
    return out;
}

// lock is 1 or 0, status is the raw status byte, and offset_khz is measured from the nearest
// channel's carrier.
std::string Csv(const std::vector<SurveyStation>& stations) {
    std::string out = "frequency_mhz,name,channel,offset_khz,lock,afc,status,sound\n";
    for (const SurveyStation& s : stations) {
        out += FormatFreq(s.mhz) + "," + s.Name() + "," + s.channel + "," + std::to_string(s.offsetKhz) + "," +
               (s.locked ? "1" : "0") + "," + std::to_string(s.afcLevel) + "," + std::to_string(s.status) + "," + s.sound + "\n";
    }
    return out;
}

// Picture figures and frames_waited appear only for pictured stations; thumbnail also needs
// extras.thumbnailFiles and a non-empty thumbnail, and carries the name ThumbnailName gives.
std::string JsonList(const std::vector<SurveyStation>& stations, const SurveyExtras& extras) {
    std::string out = "{\"stations\": [";
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const SurveyStation& s = stations[i];
        out += std::string(i ? ",\n  " : "\n  ") + "{\"frequency_mhz\": " + FormatFreq(s.mhz) +
               ", \"frequency_hz\": " + Hz(s.mhz) + ", \"name\": " + JsonString(s.Name()) + ", \"channel\": " +
               JsonString(s.channel) + ", \"offset_khz\": " + std::to_string(s.offsetKhz) +
               ", \"lock\": " + (s.locked ? "true" : "false") + ", \"afc\": " + std::to_string(s.afcLevel) +
               ", \"status\": " + std::to_string(s.status);
        if (s.pictured) {
            out += ", " + PictureJsonMembers(s.picture) + ", \"frames_waited\": " + std::to_string(s.framesWaited);
            if (extras.thumbnailFiles && !s.thumbnail.Empty()) out += ", \"thumbnail\": " + JsonString(ThumbnailName(s));
        }
        out += ", \"sound\": " + JsonString(s.sound) + "}";
    }
    // With no stations the array closes on the same line: {"stations": []}.
    return out + (stations.empty() ? "]}\n" : "\n]}\n");
}

}  // namespace

std::optional<SurveyFormat> FormatForFile(const std::string& path) {
    const std::string name = Lower(path.substr(path.rfind('/') + 1));
    if (EndsWith(name, ".xml")) return SurveyFormat::Tvtime;
    if (name == ".xawtv" || name == "xawtvrc" || EndsWith(name, ".xawtv")) return SurveyFormat::Xawtv;
    if (EndsWith(name, ".csv")) return SurveyFormat::Csv;
    if (EndsWith(name, ".json")) return SurveyFormat::Json;
    if (EndsWith(name, ".html") || EndsWith(name, ".htm")) return SurveyFormat::Html;
    return std::nullopt;
}

// Exact, case-sensitive words; anything else gives nullopt.
std::optional<SurveyFormat> FormatByName(const std::string& name) {
    if (name == "tvtime") return SurveyFormat::Tvtime;
    if (name == "xawtv") return SurveyFormat::Xawtv;
    if (name == "csv") return SurveyFormat::Csv;
    if (name == "json") return SurveyFormat::Json;
    if (name == "html") return SurveyFormat::Html;
    return std::nullopt;
}

// The HTML case hands extras to ContactSheet whole: the samples, the range, the language and the
// settings.
std::string WriteSurvey(SurveyFormat format, const std::vector<SurveyStation>& stations, const SurveyExtras& extras) {
    switch (format) {
        case SurveyFormat::Tvtime: return Tvtime(stations);
        case SurveyFormat::Xawtv: return Xawtv(stations);
        case SurveyFormat::Csv: return Csv(stations);
        case SurveyFormat::Json: return JsonList(stations, extras);
        case SurveyFormat::Html: return ContactSheet(stations, extras);
    }
    return {};
}

std::string ThumbnailName(const SurveyStation& station) {
    // FormatFreq's digits, padded to the same width on both sides of the
    // point: as text the names then sort as the frequencies do.
    const std::string digits = FormatFreq(station.mhz);  // "175.25", "170", "48.2813"
    // Without a point, npos leaves whole as the full string and decimals empty.
    const std::size_t point = digits.find('.');
    const std::string whole = digits.substr(0, point);
    const std::string decimals = point == std::string::npos ? std::string() : digits.substr(point + 1);
    // "175.25" gives "0175.2500MHz", "170" gives "0170.0000MHz" and "48.2813" gives
    // "0048.2813MHz"; a part already four digits or longer gets no padding.
    std::string name = std::string(whole.size() < 4 ? 4 - whole.size() : 0, '0') + whole + "." + decimals +
                       std::string(decimals.size() < 4 ? 4 - decimals.size() : 0, '0') + "MHz";
    // The channel is added only when Name() chose it, that is within 500 kHz of its carrier; each
    // byte that is not a letter or digit becomes '_', so "E5" stays "E5" and the name stays one
    // plain file name.
    if (!station.channel.empty() && station.Name() == station.channel) {
        name += "-";
        for (char c : station.channel) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name + ".png";
}

// Empty for a station without a picture; otherwise the text PictureClassName gives for its class.
std::string PictureWords(const SurveyStation& station) {
    return station.pictured ? std::string(PictureClassName(station.picture.kind)) : std::string();
}

}  // namespace rastel
