#include "survey/contact_sheet.h"

#include <cmath>

#include "common/format_freq.h"
#include "common/xml_text.h"
#include "picture/png_file.h"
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

// The band map as a picture of its own: each status read as a point, higher
// the nearer the AFC window's centre, each station a bar in its class's colour.
RgbFrame BandMapPicture(const std::vector<SurveyStation>& stations, const SurveyExtras& extras) {
    constexpr int kW = 800, kH = 140, kTop = 10, kBottom = 130;
    RgbFrame map;
    map.width = kW;
    map.height = kH;
    map.rgb.assign(static_cast<std::size_t>(kW) * kH * 3, 255);
    const auto put = [&](int x, int y, const std::uint8_t* c) {
        if (x < 0 || x >= kW || y < 0 || y >= kH) return;
        std::uint8_t* p = &map.rgb[(static_cast<std::size_t>(y) * kW + x) * 3];
        p[0] = c[0], p[1] = c[1], p[2] = c[2];
    };
    const double span = extras.highMHz > extras.lowMHz ? extras.highMHz - extras.lowMHz : 1;
    const auto column = [&](double mhz) { return static_cast<int>(std::lround((mhz - extras.lowMHz) / span * (kW - 1))); };
    const auto row = [&](int height) { return kBottom - height * (kBottom - kTop) / 3; };
    static constexpr std::uint8_t kAxis[3] = {160, 160, 160}, kTrace[3] = {30, 30, 30};
    for (int x = 0; x < kW; ++x) put(x, kBottom + 1, kAxis);
    for (const SurveyStation& s : stations) {
        const int x = column(s.mhz);
        const MarkColour mark = StationMark(s);
        const std::uint8_t colour[3] = {mark.r, mark.g, mark.b};
        for (int y = kTop; y <= kBottom; ++y) {
            for (int dx = -1; dx <= 1; ++dx) put(x + dx, y, colour);
        }
    }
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
    return png.empty() ? std::string() : "data:image/png;base64," + Base64(png);
}

// One page with everything inside it (the pictures as data: URLs): no other
// files, no script, nothing from the network; black on white, so it prints.
}  // namespace

std::string ContactSheet(const std::vector<SurveyStation>& stations, const SurveyExtras& extras) {
    const std::string range = FormatFreq(extras.lowMHz) + " to " + FormatFreq(extras.highMHz) + " MHz";
    const std::string title = "Band survey: " + std::to_string(stations.size()) +
                              (stations.size() == 1 ? " station, " : " stations, ") + range;
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + XmlText(title) +
        "</title>\n<style>\n"
        "body { font-family: sans-serif; color: #000; background: #fff; margin: 1.5em; }\n"
        "table { border-collapse: collapse; }\n"
        "th, td { border: 1px solid #999; padding: 0.3em 0.6em; text-align: left; vertical-align: middle; }\n"
        "td.number { text-align: right; }\n"
        "img.map { width: 100%; max-width: 800px; height: auto; border: 1px solid #999; }\n"
        ".colour { color: #006a2e; } .grey { color: #555; } .none { color: #a02020; }\n"
        "tr { page-break-inside: avoid; }\n"
        "</style>\n</head>\n<body>\n<h1>" + XmlText(title) + "</h1>\n";
    const std::string map = DataUrl(BandMapPicture(stations, extras));
    if (!map.empty()) {
        out += "<figure>\n<img class=\"map\" src=\"" + map + "\" width=\"800\" height=\"140\" alt=\"Band map, " + XmlText(range) +
               ": the tuner's lock and AFC across the range, each station a bar\">\n<figcaption>Band map, " + XmlText(range) +
               ": green a colour picture, grey a picture without colour, red no picture, blue not pictured.</figcaption>\n</figure>\n";
    }
    out += "<table>\n<thead>\n<tr><th>Picture</th><th>Frequency</th><th>Channel</th><th>Offset</th><th>Class</th>"
           "<th>AFC</th><th>Sound</th></tr>\n</thead>\n<tbody>\n";
    for (const SurveyStation& s : stations) {
        const std::string words = PictureWords(s);
        const std::string thumbnail = s.pictured && !s.thumbnail.Empty() ? DataUrl(s.thumbnail) : std::string();
        out += "<tr><td>";
        if (!thumbnail.empty()) {
            out += "<img src=\"" + thumbnail + "\" width=\"" + std::to_string(s.thumbnail.width) + "\" height=\"" +
                   std::to_string(s.thumbnail.height) + "\" alt=\"" + XmlText(s.Name() + ": " + words) + "\">";
        } else {
            out += "&mdash;";
        }
        const char* css = !s.pictured ? "" : s.picture.kind == PictureClass::Colour ? " class=\"colour\""
                                           : s.picture.kind == PictureClass::NoColour ? " class=\"grey\""
                                                                                      : " class=\"none\"";
        out += "</td><td class=\"number\">" + FormatFreq(s.mhz) + " MHz</td><td>" + XmlText(s.channel) +
               "</td><td class=\"number\">" + (s.offsetKhz > 0 ? "+" : "") + std::to_string(s.offsetKhz) + " kHz</td><td" + css +
               ">" + (words.empty() ? std::string("&mdash;") : XmlText(words)) + "</td><td class=\"number\">" +
               std::to_string(s.afcLevel) + "</td><td>" + XmlText(s.sound) + "</td></tr>\n";
    }
    return out + "</tbody>\n</table>\n</body>\n</html>\n";
}


}  // namespace rastel
