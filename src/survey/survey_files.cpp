/*
 * Turns a list of surveyed stations into text for other TV programs and for people: a tvtime
 * station list, an xawtv config, CSV, JSON, a self-contained HTML contact sheet, and
 * space-separated lines. FormatForFile and FormatByName pick a SurveyFormat from a file's name or
 * a format word, and WriteSurvey passes the stations to the one writer in the anonymous namespace
 * that matches it. Each writer walks the stations in the order given and keeps no state between
 * calls. The JSON list and the contact sheet also read SurveyExtras: the range and optional status
 * samples for the band map, and the thumbnailFiles flag that makes JSON name each thumbnail by
 * ThumbnailName.
 */
#include "survey/survey_files.h"

#include <cctype>
#include <cmath>

#include "common/format_freq.h"
#include "common/json_string.h"
#include "picture/png_file.h"

namespace rastel {

namespace {

// True when end is a suffix of s; the size check comes first so compare never starts before s's
// first character, and an empty end always matches.
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Only ASCII A to Z are folded, so the result does not depend on the C locale; other bytes,
// including UTF-8 sequences, pass through unchanged.
std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// Escapes the four characters that would end an attribute value or start markup; used for tvtime's
// attributes and throughout the HTML page.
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

// Rounds to whole hertz rather than truncating, so 175.25 MHz gives 175250000 even where the
// product lands just below it in binary.
std::string Hz(double mhz) { return std::to_string(std::llround(mhz * 1e6)); }

// A name as one field of a line split at spaces: "475.50 MHz" as "475.50MHz".
std::string OneWord(std::string name) {
    std::erase(name, ' ');
    return name;
}

// tvtime keeps a list per norm and frequency table; the scanner's "Custom"
// band takes a frequency in MHz as its channel.
std::string Tvtime(const std::vector<SurveyStation>& stations) {
    std::string out =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE stationlist PUBLIC \"-//tvtime//DTD stationlist 1.0//EN\" "
        "\"http://tvtime.sourceforge.net/DTD/stationlist1.dtd\">\n"
        "<stationlist xmlns=\"http://tvtime.sourceforge.net/DTD/\">\n"
        "  <list norm=\"PAL\" frequencies=\"Custom\">\n";
    // tvtime's position attribute: 0 for the first station, counting up in the order given.
    int position = 0;
    for (const SurveyStation& s : stations) {
        // The channel is the frequency in MHz with its unit, since the Custom band reads channels
        // as frequencies; the name is escaped because it goes inside a quoted attribute.
        out += "    <station name=\"" + Xml(s.Name()) + "\" active=\"1\" position=\"" + std::to_string(position++) +
               "\" band=\"Custom\" channel=\"" + FormatFreq(s.mhz) + "MHz\" finetune=\"0\"/>\n";
    }
    return out + "  </list>\n</stationlist>\n";
}

// xawtv's config: a section per station, its picture carrier as freq (MHz),
// which stands above the channel table.
std::string Xawtv(const std::vector<SurveyStation>& stations) {
    // The header is fixed; each station then gets a section headed by its name, followed by its
    // freq line.
    std::string out = "# TV stations found by Rastel's band survey\n[global]\nfreqtab = europe-west\n\n[defaults]\nnorm = pal\n";
    for (const SurveyStation& s : stations) out += "\n[" + s.Name() + "]\nfreq = " + FormatFreq(s.mhz) + "\n";
    return out;
}

std::string Csv(const std::vector<SurveyStation>& stations) {
    // One header row, then one row per station in the order given; lock is written as 1 or 0.
    std::string out = "frequency_mhz,name,channel,offset_khz,lock,afc,status\n";
    for (const SurveyStation& s : stations) {
        out += FormatFreq(s.mhz) + "," + s.Name() + "," + s.channel + "," + std::to_string(s.offsetKhz) + "," +
               (s.locked ? "1" : "0") + "," + std::to_string(s.afcLevel) + "," + std::to_string(s.status) + "\n";
    }
    return out;
}

std::string JsonList(const std::vector<SurveyStation>& stations, const SurveyExtras& extras) {
    std::string out = "{\"stations\": [";
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const SurveyStation& s = stations[i];
        // The first element opens on a new line and each later one adds a comma first, so no comma
        // trails the last element.
        out += std::string(i ? ",\n  " : "\n  ") + "{\"frequency_mhz\": " + FormatFreq(s.mhz) +
               ", \"frequency_hz\": " + Hz(s.mhz) + ", \"name\": " + JsonString(s.Name()) + ", \"channel\": " +
               JsonString(s.channel) + ", \"offset_khz\": " + std::to_string(s.offsetKhz) +
               ", \"lock\": " + (s.locked ? "true" : "false") + ", \"afc\": " + std::to_string(s.afcLevel) +
               ", \"status\": " + std::to_string(s.status);
        // Picture fields appear only for stations whose picture was assessed, and the thumbnail
        // name only when thumbnails go to files and this station has one, so readers must treat
        // these keys as optional.
        if (s.pictured) {
            out += ", \"picture\": " + JsonString(PictureWords(s)) + ", \"chroma\": " + FormatFixed(s.picture.chroma, 3) +
                   ", \"noise\": " + FormatFixed(s.picture.noise, 3) + ", \"frames_waited\": " + std::to_string(s.framesWaited);
            if (extras.thumbnailFiles && !s.thumbnail.Empty()) out += ", \"thumbnail\": " + JsonString(ThumbnailName(s));
        }
        out += "}";
    }
    // With no stations the result is {"stations": []} on one line.
    return out + (stations.empty() ? "]}\n" : "\n]}\n");
}

// Base64 for the contact sheet's data: URLs, by hand: the rooms without Qt
// have no encoder, and it is twenty lines.
std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters per started group of three bytes: 5 bytes reserve (5 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Packs up to three bytes big-endian into 24 bits, with missing bytes as zero; each 6-bit
        // slice then picks one digit.
        const std::uint32_t n = std::uint32_t{bytes[i]} << 16 | (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kDigits[n >> 18 & 63];
        out += kDigits[n >> 12 & 63];
        // A group with one byte ends in two =, with two bytes in one =, as standard Base64 padding
        // has it: the single byte 0x4D gives TQ==.
        out += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// A station's marker on the band map, by its class: what a user looks for
// first is which carriers carry a picture.
const std::uint8_t* ClassColour(const SurveyStation& s) {
    // The arrays are static, so the returned pointer stays valid after the call; a class the
    // switch does not list falls through to the blue used for unknown.
    static constexpr std::uint8_t kColour[3] = {0, 140, 60}, kGrey[3] = {120, 120, 120}, kNone[3] = {200, 40, 40},
                                  kUnknown[3] = {40, 80, 200};
    if (!s.pictured) return kUnknown;
    switch (s.picture.kind) {
        case PictureClass::Colour: return kColour;
        case PictureClass::NoColour: return kGrey;
        case PictureClass::NoPicture: return kNone;
    }
    return kUnknown;
}

// The band map as a picture of its own: each status read as a point, higher
// the nearer the AFC window's centre, each station a bar in its class's colour.
RgbFrame BandMapPicture(const std::vector<SurveyStation>& stations, const SurveyExtras& extras) {
    // An 800 by 140 white frame; bars and trace points span rows 10 to 130, with the grey axis on
    // row 131.
    constexpr int kW = 800, kH = 140, kTop = 10, kBottom = 130;
    RgbFrame map;
    map.width = kW;
    map.height = kH;
    map.rgb.assign(static_cast<std::size_t>(kW) * kH * 3, 255);
    // Plots one pixel and drops anything outside the frame, so bars at the edges and out-of-range
    // heights are clipped.
    const auto put = [&](int x, int y, const std::uint8_t* c) {
        if (x < 0 || x >= kW || y < 0 || y >= kH) return;
        std::uint8_t* p = &map.rgb[(static_cast<std::size_t>(y) * kW + x) * 3];
        p[0] = c[0], p[1] = c[1], p[2] = c[2];
    };
    // A range of zero or less falls back to 1 MHz so column never divides by zero.
    const double span = extras.highMHz > extras.lowMHz ? extras.highMHz - extras.lowMHz : 1;
    // Maps lowMHz to column 0 and highMHz to 799: with 100 to 200 MHz, 150 MHz gives 0.5 × 799 =
    // 399.5, rounded to 400.
    const auto column = [&](double mhz) { return static_cast<int>(std::lround((mhz - extras.lowMHz) / span * (kW - 1))); };
    // Height 0 sits on kBottom and 3 on kTop, in integer steps: height 1 gives 130 - 120 / 3 = 90.
    const auto row = [&](int height) { return kBottom - height * (kBottom - kTop) / 3; };
    static constexpr std::uint8_t kAxis[3] = {160, 160, 160}, kTrace[3] = {30, 30, 30};
    for (int x = 0; x < kW; ++x) put(x, kBottom + 1, kAxis);
    for (const SurveyStation& s : stations) {
        const int x = column(s.mhz);
        for (int y = kTop; y <= kBottom; ++y) {
            // Each bar is three pixels wide, centred on the station's column, over the full plot
            // height; stations outside the range are not skipped but clip at the frame's edge.
            for (int dx = -1; dx <= 1; ++dx) put(x + dx, y, ClassColour(s));
        }
    }
    // Drawn after the bars so the trace points sit on top of them; samples outside the range are
    // skipped.
    if (extras.samples) {
        for (const SurveySample& sample : *extras.samples) {
            if (sample.mhz < extras.lowMHz || sample.mhz > extras.highMHz) continue;
            const int x = column(sample.mhz), y = row(SignalHeight(sample.status));
            put(x, y, kTrace);
            put(x, y - 1, kTrace);
        }
    }
    return map;
}

std::string DataUrl(const RgbFrame& frame) {
    const std::vector<std::uint8_t> png = EncodePng(frame);
    // An empty PNG gives an empty string, which callers read as no picture to show.
    return png.empty() ? std::string() : "data:image/png;base64," + Base64(png);
}

// One page with everything inside it (the pictures as data: URLs): no other
// files, no script, nothing from the network; black on white, so it prints.
std::string ContactSheet(const std::vector<SurveyStation>& stations, const SurveyExtras& extras) {
    const std::string range = FormatFreq(extras.lowMHz) + " to " + FormatFreq(extras.highMHz) + " MHz";
    // Singular only for exactly one station: 0 gives "0 stations".
    const std::string title = "Band survey: " + std::to_string(stations.size()) +
                              (stations.size() == 1 ? " station, " : " stations, ") + range;
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + Xml(title) +
        "</title>\n<style>\n"
        "body { font-family: sans-serif; color: #000; background: #fff; margin: 1.5em; }\n"
        "table { border-collapse: collapse; }\n"
        "th, td { border: 1px solid #999; padding: 0.3em 0.6em; text-align: left; vertical-align: middle; }\n"
        "td.number { text-align: right; }\n"
        "img.map { width: 100%; max-width: 800px; height: auto; border: 1px solid #999; }\n"
        ".colour { color: #006a2e; } .grey { color: #555; } .none { color: #a02020; }\n"
        "tr { page-break-inside: avoid; }\n"
        "</style>\n</head>\n<body>\n<h1>" + Xml(title) + "</h1>\n";
    // When the map cannot be encoded, the figure and its caption are left out entirely.
    const std::string map = DataUrl(BandMapPicture(stations, extras));
    if (!map.empty()) {
        out += "<figure>\n<img class=\"map\" src=\"" + map + "\" width=\"800\" height=\"140\" alt=\"Band map, " + Xml(range) +
               ": the tuner's lock and AFC across the range, each station a bar\">\n<figcaption>Band map, " + Xml(range) +
               ": green a colour picture, grey a picture without colour, red no picture, blue not pictured.</figcaption>\n</figure>\n";
    }
    out += "<table>\n<thead>\n<tr><th>Picture</th><th>Frequency</th><th>Channel</th><th>Offset</th><th>Class</th>"
           "<th>AFC</th></tr>\n</thead>\n<tbody>\n";
    for (const SurveyStation& s : stations) {
        const std::string words = PictureWords(s);
        // A thumbnail is embedded only for a pictured station that has one; any other row shows a
        // dash.
        const std::string thumbnail = s.pictured && !s.thumbnail.Empty() ? DataUrl(s.thumbnail) : std::string();
        out += "<tr><td>";
        if (!thumbnail.empty()) {
            out += "<img src=\"" + thumbnail + "\" width=\"" + std::to_string(s.thumbnail.width) + "\" height=\"" +
                   std::to_string(s.thumbnail.height) + "\" alt=\"" + Xml(s.Name() + ": " + words) + "\">";
        } else {
            out += "&mdash;";
        }
        // Unpictured stations get no class; the others get the colour of their class, matching the
        // band map's caption.
        const char* css = !s.pictured ? "" : s.picture.kind == PictureClass::Colour ? " class=\"colour\""
                                           : s.picture.kind == PictureClass::NoColour ? " class=\"grey\""
                                                                                      : " class=\"none\"";
        // Positive offsets get an explicit plus; negative ones already carry std::to_string's
        // minus, and zero is shown bare.
        out += "</td><td class=\"number\">" + FormatFreq(s.mhz) + " MHz</td><td>" + Xml(s.channel) +
               "</td><td class=\"number\">" + (s.offsetKhz > 0 ? "+" : "") + std::to_string(s.offsetKhz) + " kHz</td><td" + css +
               ">" + (words.empty() ? std::string("&mdash;") : Xml(words)) + "</td><td class=\"number\">" +
               std::to_string(s.afcLevel) + "</td></tr>\n";
    }
    return out + "</tbody>\n</table>\n</body>\n</html>\n";
}

}  // namespace

std::optional<SurveyFormat> FormatForFile(const std::string& path) {
    // rfind gives npos when there is no slash, and npos + 1 wraps to 0, so a bare name is taken
    // whole; matching is case-insensitive, so STATIONS.XML gives tvtime.
    const std::string name = Lower(path.substr(path.rfind('/') + 1));
    if (EndsWith(name, ".xml")) return SurveyFormat::Tvtime;
    // A name that is exactly .xawtv or xawtvrc matches, as does any name ending in .xawtv.
    if (name == ".xawtv" || name == "xawtvrc" || EndsWith(name, ".xawtv")) return SurveyFormat::Xawtv;
    if (EndsWith(name, ".csv")) return SurveyFormat::Csv;
    if (EndsWith(name, ".json")) return SurveyFormat::Json;
    // .htm also gives HTML; any other ending, or none, gives no format.
    if (EndsWith(name, ".html") || EndsWith(name, ".htm")) return SurveyFormat::Html;
    return std::nullopt;
}

// Only these exact, case-sensitive words match: Tvtime or JSON give nothing.
std::optional<SurveyFormat> FormatByName(const std::string& name) {
    if (name == "tvtime") return SurveyFormat::Tvtime;
    if (name == "xawtv") return SurveyFormat::Xawtv;
    if (name == "csv") return SurveyFormat::Csv;
    if (name == "json") return SurveyFormat::Json;
    if (name == "html") return SurveyFormat::Html;
    return std::nullopt;
}

std::string WriteSurvey(SurveyFormat format, const std::vector<SurveyStation>& stations, const SurveyExtras& extras) {
    switch (format) {
        case SurveyFormat::Tvtime: return Tvtime(stations);
        case SurveyFormat::Xawtv: return Xawtv(stations);
        case SurveyFormat::Csv: return Csv(stations);
        case SurveyFormat::Json: return JsonList(stations, extras);
        case SurveyFormat::Html: return ContactSheet(stations, extras);
    }
    // Reached only if format holds a value outside the listed enumerators; it yields an empty
    // string.
    return {};
}

std::string ThumbnailName(const SurveyStation& station) {
    // FormatFreq's digits, padded to the same width on both sides of the
    // point: as text the names then sort as the frequencies do.
    const std::string digits = FormatFreq(station.mhz);  // "175.25", "170", "48.2813"
    // Without a point, find gives npos and substr(0, npos) keeps the whole string as the integer
    // part.
    const std::size_t point = digits.find('.');
    const std::string whole = digits.substr(0, point);
    const std::string decimals = point == std::string::npos ? std::string() : digits.substr(point + 1);
    // Both sides are padded to at least four digits: 175.25 becomes 0175.2500MHz and 170 becomes
    // 0170.0000MHz; longer parts are kept, not cut.
    std::string name = std::string(whole.size() < 4 ? 4 - whole.size() : 0, '0') + whole + "." + decimals +
                       std::string(decimals.size() < 4 ? 4 - decimals.size() : 0, '0') + "MHz";
    // The channel is appended only when the station's name is its channel, with every
    // non-alphanumeric byte turned into an underscore so the file name carries no separators or
    // spaces.
    if (!station.channel.empty() && station.Name() == station.channel) {
        name += "-";
        for (char c : station.channel) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name + ".png";
}

std::string PictureWords(const SurveyStation& station) {
    // Empty for a station never pictured, which the contact sheet shows as a dash.
    return station.pictured ? std::string(PictureClassName(station.picture.kind)) : std::string();
}

std::string SurveyLines(const std::vector<SurveyStation>& stations) {
    std::string out;
    for (const SurveyStation& s : stations) {
        // Fields are separated by single spaces and the name has its spaces removed, so a name
        // never splits into more fields.
        out += Hz(s.mhz) + " " + OneWord(s.Name()) + " " + std::to_string(s.offsetKhz) + " " + (s.locked ? "1" : "0") + " " +
               std::to_string(s.afcLevel) + "\n";
    }
    return out;
}

}  // namespace rastel
