#include "survey/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "common/format_freq.h"
#include "common/xml_text.h"
#include "picture/png_file.h"
#include "survey/band_map_drawing.h"
#include "survey/station_marks.h"

namespace rastel {

namespace {

// Base64 for the contact sheet's data: URLs, by hand: the rooms without Qt
// have no encoder, and it is twenty lines.
std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = std::uint32_t{bytes[i]} << 16 | (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kDigits[n >> 18 & 63];
        out += kDigits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// The station's sound in the page's language; unknown (as over I2C, where
// the tuner says nothing of it) in grey, as the class's words are.
std::string SoundCell(const SurveyStation& s, const text::SheetTexts& words) {
    static constexpr const char* kSounds[] = {"unknown", "mono", "stereo", "bilingual", "sap"};
    for (std::size_t i = 0; i < std::size(kSounds); ++i) {
        if (s.sound != kSounds[i]) continue;
        return i == 0 ? "<span class=\"grey\">" + XmlText(words.Sounds[0]) + "</span>" : XmlText(words.Sounds[i]);
    }
    return XmlText(s.sound);
}

std::string DataUrl(const RgbFrame& frame) {
    const std::vector<std::uint8_t> png = EncodePng(frame);
    return png.empty() ? std::string() : "data:image/png;base64," + Base64(png);
}

// Text from outside the program (a file's name) for the page: escaped, and
// what is not UTF-8 or is a control character shown as U+FFFD, so that the
// page stays valid whatever bytes the name holds.
std::string PageText(std::string_view text) {
    std::string clean;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        bool valid = length > 0 && i + length <= text.size() && !(length == 2 && c < 0xC2);
        for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (valid && length == 1 && (c < 0x20 || c == 0x7F)) valid = false;
        if (valid) {
            clean.append(text.substr(i, length));
            i += length;
        } else {
            clean += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return XmlText(clean);
}

// When the survey ran, as the clock of the machine said it, with its offset
// from UTC: digits only, whatever the locale.
std::string When(std::time_t t) {
    std::tm local{};
    char text[40];
    if (!localtime_r(&t, &local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M %z", &local) == 0) return "?";
    return text;
}

const char* StationWord(const text::SheetTexts& words, std::size_t n) {
    return words.StationWords[n == 1 ? 0 : n >= 2 && n <= 4 ? 1 : 2];
}

}  // namespace

std::string ContactSheet(const std::vector<SurveyStation>& stations, const SurveyExtras& extras) {
    const text::SheetTexts& words = text::SheetWords(extras.english);
    const std::string range = FormatFreq(extras.lowMHz) + words.RangeTo + FormatFreq(extras.highMHz) + " MHz";
    const std::string title = words.Title + std::to_string(stations.size()) + " " + StationWord(words, stations.size()) + ", " + range;
    std::string out =
        std::string("<!DOCTYPE html>\n<html lang=\"") + words.Language + "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
        XmlText(title) +
        "</title>\n<style>\n"
        // Four pictures to a row on A4, none split by a page's end.
        "@page { size: A4; margin: 12mm; }\n"
        // On the screen as wide as on paper, so that it shows what prints.
        "body { font-family: sans-serif; font-size: 10pt; color: #000; background: #fff; margin: 1.5em; max-width: 186mm; }\n"
        "@media print { body { margin: 0; } }\n"
        "h1 { font-size: 14pt; margin: 0 0 0.3em; }\n"
        "p.about { margin: 0 0 0.8em; } p.about code { overflow-wrap: anywhere; }\n"
        "figure { margin: 0 0 1em; break-inside: avoid; }\n"
        "figcaption { font-size: 9pt; color: #333; }\n"
        "svg.map { display: block; width: 100%; height: auto; }\n"
        ".sheet { display: grid; grid-template-columns: repeat(4, minmax(0, 1fr)); gap: 3mm; }\n"
        ".card { break-inside: avoid; page-break-inside: avoid; border: 1px solid #999; padding: 1.5mm; box-sizing: border-box; }\n"
        ".card img, .card .blank { display: block; width: 100%; height: auto; aspect-ratio: 4 / 3; }\n"
        ".card .blank { box-sizing: border-box; border: 1px dashed #999; color: #555; display: flex; align-items: center; "
        "justify-content: center; text-align: center; }\n"
        ".card h2 { font-size: 11pt; margin: 0.3em 0 0.1em; }\n"
        ".card dl { display: grid; grid-template-columns: auto 1fr; gap: 0 0.5em; margin: 0; }\n"
        ".card dt { color: #555; } .card dd { margin: 0; }\n"
        ".colour { color: #006a2e; } .grey { color: #555; } .none { color: #a02020; }\n"
        "</style>\n</head>\n<body>\n<h1>" +
        XmlText(title) + "</h1>\n<p class=\"about\">";
    if (extras.surveyed) out += std::string(words.Surveyed) + " " + When(*extras.surveyed) + "<br>\n";
    out += std::string(words.Settings) + " " +
           (extras.settingsFile ? "<code>" + PageText(*extras.settingsFile) + "</code>" : XmlText(words.NoSettings)) + "</p>\n";

    static const std::vector<SurveySample> kNoSamples;
    // A page has room for a third row of names above the map.
    const BandMapGeometry geometry(760, 200, extras.lowMHz, extras.highMHz, 3);
    const std::vector<MapShape> shapes =
        DrawBandMap(geometry, extras.samples ? *extras.samples : kNoSamples, stations, words, SvgTextWidth);
    out += "<figure>\n" + BandMapSvg(geometry, shapes, title) + "<figcaption>" + XmlText(words.MapCaption) +
           "</figcaption>\n</figure>\n<div class=\"sheet\">\n";
    for (const SurveyStation& s : stations) {
        const std::string kind = s.pictured ? words.Classes[static_cast<int>(s.picture.kind)] : std::string();
        const char* css = !s.pictured ? "" : s.picture.kind == PictureClass::Colour ? " class=\"colour\""
                                           : s.picture.kind == PictureClass::NoColour ? " class=\"grey\""
                                                                                      : " class=\"none\"";
        const std::string thumbnail = s.pictured && !s.thumbnail.Empty() ? DataUrl(s.thumbnail) : std::string();
        out += "<section class=\"card\">\n";
        if (!thumbnail.empty()) {
            out += "<img src=\"" + thumbnail + "\" width=\"" + std::to_string(s.thumbnail.width) + "\" height=\"" +
                   std::to_string(s.thumbnail.height) + "\" alt=\"" + XmlText(s.Name() + ": " + kind) + "\">\n";
        } else {
            out += "<div class=\"blank\">" + XmlText(s.pictured ? words.NoThumbnail : words.NotPictured) + "</div>\n";
        }
        const int level = std::clamp(SignalHeight(s.status), 0, 3);
        out += "<h2>" + FormatFreq(s.mhz) + " MHz</h2>\n<dl>\n<dt>" + XmlText(words.Channel) + "</dt><dd>" +
               (s.channel.empty() ? std::string("&mdash;") : XmlText(s.channel)) + " (" + (s.offsetKhz > 0 ? "+" : "") +
               std::to_string(s.offsetKhz) + " kHz)</dd>\n<dt>" + XmlText(words.Class) + "</dt><dd" + css + ">" +
               (kind.empty() ? XmlText(words.NotPictured) : XmlText(kind)) + "</dd>\n<dt>" + XmlText(words.Afc) + "</dt><dd>" +
               XmlText(words.Levels[level]) + " (" + std::to_string(s.afcLevel) + ")</dd>\n<dt>" + XmlText(words.Sound) +
               "</dt><dd>" + SoundCell(s, words) + "</dd>\n</dl>\n</section>\n";
    }
    return out + "</div>\n</body>\n</html>\n";
}

}  // namespace rastel
