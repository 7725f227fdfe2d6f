// The band survey on the core, with the simulator's model of transmitters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core_fixture.h"
#include "sim/station_model.h"
#include "survey/survey.h"
#include "remote/survey_lines.h"
#include "survey/radio_lists.h"
#include "survey/station_lists.h"
#include "survey/band_map_drawing.h"
#include "scoped_env.h"

namespace rastel {
namespace {

class SurveyTest : public testing::CoreFixture {
protected:
    void Transmitters(std::vector<double> carriers) {
        model.Carriers = std::move(carriers);
        bus.status = [this](double tuned) { return model.StatusByte(tuned, true, false); };
    }
    // Each carrier found once, within one tuning step, and nothing else.
    void ExpectFound(const BandSurvey::Result& r, const std::vector<double>& carriers, const char* name) {
        ASSERT_EQ(r.stations.size(), carriers.size()) << name << ": " << SurveyLines(r.stations);
        for (std::size_t i = 0; i < carriers.size(); ++i) {
            EXPECT_LE(std::fabs(r.stations[i].mhz - carriers[i]), S().TuningStep) << name << " " << carriers[i];
            EXPECT_TRUE(r.stations[i].locked) << name << " " << carriers[i];
        }
    }
    sim::StationModel model;
    BandSurvey survey{core};
};

std::vector<double> Every(double first, double step, double last) {
    std::vector<double> v;
    for (double f = first; f <= last + 1e-9; f += step) v.push_back(f);
    return v;
}

TEST_F(SurveyTest, FindsEveryTransmitterOnceOnItsCarrier) {
    const struct {
        const char* name;
        std::vector<double> carriers;
    } cases[] = {
        {"one in each band", {100.25, 300.25, 600.25}},
        {"every channel of band 3, 21 to 69", Every(471.25, 8, 855.25)},
        {"adjacent channels 7 MHz apart in band 2", Every(175.25, 7, 224.25)},
        {"off the channel grid", {175.50, 471.00, 503.30}},
        {"at the range's ends", {48.25, 855.25}},
        {"either side of 170 and 450", {169.5, 170.5, 449.5, 450.5}},
        {"none at all", {}},
    };
    for (const auto& c : cases) {
        Transmitters(c.carriers);
        core.TuneTo(300);
        const BandSurvey::Result r = survey.Sweep(0);
        ExpectFound(r, c.carriers, c.name);
        EXPECT_FALSE(r.stopped) << c.name;
        EXPECT_EQ(S().LastFreq, 300) << c.name << ": back where it was";
        EXPECT_FALSE(core.Scanning()) << c.name;
        EXPECT_GT(r.samples.size(), 8000u) << c.name << ": every status read is a sample";
    }
}

TEST_F(SurveyTest, OneBandOnly) {
    Transmitters({100.25, 175.25, 300.25, 471.25});
    for (const auto& [band, carriers] : std::vector<std::pair<int, std::vector<double>>>{
             {1, {100.25}}, {2, {175.25, 300.25}}, {3, {471.25}}}) {
        const BandSurvey::Result r = survey.Sweep(band);
        ExpectFound(r, carriers, ("band " + std::to_string(band)).c_str());
        for (const SurveySample& s : r.samples) {
            EXPECT_GE(s.mhz, kBands[band - 1].Low - 1) << band;
            EXPECT_LE(s.mhz, kBands[band - 1].High + 3) << band;
        }
    }
}

TEST_F(SurveyTest, StationsAreNamedByTheNearestChannel) {
    Transmitters({175.25, 471.5, 475.5});
    const BandSurvey::Result r = survey.Sweep(0);
    ASSERT_EQ(r.stations.size(), 3u) << SurveyLines(r.stations);
    EXPECT_EQ(r.stations[0].channel, "E5");
    EXPECT_EQ(r.stations[0].offsetKhz, 0);
    EXPECT_EQ(r.stations[0].Name(), "E5");
    EXPECT_EQ(r.stations[1].channel, "21");
    EXPECT_EQ(r.stations[1].offsetKhz, 250);
    EXPECT_EQ(r.stations[1].Name(), "21");
    EXPECT_EQ(r.stations[2].channel, "22");
    EXPECT_EQ(r.stations[2].offsetKhz, -3750);  // 22 is at 479.25
    EXPECT_EQ(r.stations[2].Name(), "475.50 MHz");
    // Five fields a line, split at spaces: off a channel the name is one word.
    EXPECT_EQ(SurveyLines(r.stations), "175250000 E5 0 1 2\n471500000 21 250 1 2\n475500000 475.50MHz -3750 1 2\n");
}

// STOP and Esc end it at the next step, and what was found so far is kept.
TEST_F(SurveyTest, StopAndCloseEndItKeepingWhatWasFound) {
    for (const bool close : {false, true}) {
        Transmitters({100.25, 300.25, 600.25});
        core.TuneTo(300);
        view.onProcessEvents = [this, close] {
            if (S().LastFreq > 400) close ? core.RequestClose() : core.Stop();
        };
        const BandSurvey::Result r = survey.Sweep(0);
        view.onProcessEvents = nullptr;
        EXPECT_TRUE(r.stopped) << close;
        ExpectFound(r, {100.25, 300.25}, close ? "closed" : "stopped");
        EXPECT_LT(r.samples.back().mhz, 401) << "nothing after the step that was running";
        if (!close) {
            EXPECT_EQ(S().LastFreq, 300) << "back where it was";
        }
    }
}

// A tuner that fails now and then: each failure shows its box, and the
// survey goes on to the end.
TEST_F(SurveyTest, AFailingTunerShowsItsBoxesAndTheSurveyGoesOn) {
    Transmitters({175.25, 471.25});
    int n = 0;
    bus.fails = [&n](const testing::Transfer&) { return ++n % 997 == 0; };
    const BandSurvey::Result r = survey.Sweep(0);
    EXPECT_FALSE(r.stopped);
    EXPECT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.size(), core.FailedTransfers());
    for (const SurveyStation& s : r.stations) EXPECT_TRUE(std::fabs(s.mhz - 175.25) < 0.07 || std::fabs(s.mhz - 471.25) < 0.07) << s.mhz;
}

// The user picks another band during the survey: it goes on from there and
// still ends.
TEST_F(SurveyTest, ABandChangeDuringTheSurvey) {
    Transmitters({175.25, 600.25});
    bool moved = false;
    view.onProcessEvents = [&] {
        if (!moved && S().LastFreq > 300 && S().Band == 2) {
            moved = true;
            core.PressBandButton(3);
        }
    };
    const BandSurvey::Result r = survey.Sweep(0);
    EXPECT_TRUE(moved);
    EXPECT_FALSE(r.stopped);
    ASSERT_FALSE(r.stations.empty());
    EXPECT_NEAR(r.stations.front().mhz, 175.25, 0.07);
    EXPECT_NEAR(r.stations.back().mhz, 600.25, 0.07);
}

// A V4L2 driver that reports lock and a flat centre over ±0.25 MHz (vivid):
// the station is settled in the middle of its locked stretch.
TEST_F(SurveyTest, AFlatCentreIsSettledInTheMiddleOfItsStretch) {
    bus.status = [](double tuned) -> std::uint8_t {
        for (double c : {175.25, 471.25}) {
            const double o = tuned - c;
            if (std::fabs(o) <= 0.25) return 0x42;       // colour: lock, centred
            if (std::fabs(o) <= 1) return o < 0 ? 0x04 : 0x00;  // grey: the edge on its side
        }
        return 0x00;  // noise
    };
    const BandSurvey::Result r = survey.Sweep(0);
    ExpectFound(r, {175.25, 471.25}, "flat centre");
}

// A folder of thumbnails listed by name (ls, a file manager) lists them by
// frequency, each saying its channel where it is on one.
TEST(SurveyFiles, ThumbnailNamesSortByFrequencyAndSayTheChannel) {
    const struct {
        double mhz;
        const char* channel;
        int offsetKhz;
        const char* name;
    } cases[] = {
        {48.25, "E2", 0, "0048.2500MHz-E2.png"},
        {48.28125, "E2", 31, "0048.2813MHz-E2.png"},   // the tuner's 31.25 kHz step: FormatFreq's four decimals
        {170, "", 0, "0170.0000MHz.png"},              // no channel table
        {175.25, "E5", 0, "0175.2500MHz-E5.png"},
        {471.5, "21", 250, "0471.5000MHz-21.png"},
        {475.5, "22", -3750, "0475.5000MHz.png"},      // between channels: no channel part
        {855.25, "69", 0, "0855.2500MHz-69.png"},
    };
    std::vector<std::string> names;
    for (const auto& c : cases) {
        SurveyStation s;
        s.mhz = c.mhz;
        s.channel = c.channel;
        s.offsetKhz = c.offsetKhz;
        names.push_back(ThumbnailName(s));
        EXPECT_EQ(names.back(), c.name) << c.mhz;
    }
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, names) << "as text, in the order of the frequencies";

    // The JSON names a thumbnail's file only where there is a thumbnail.
    SurveyStation pictured{175.25, 0x42, true, 2, "E5", 0, true, {}, {}, 1, 1};
    pictured.thumbnail.width = pictured.thumbnail.height = 1;
    pictured.thumbnail.rgb = {0, 0, 0};
    SurveyStation blank = pictured;
    blank.mhz = 182.25, blank.channel = "E6", blank.thumbnail = {};
    SurveyExtras extras;
    extras.thumbnailFiles = true;
    const std::string json = WriteSurvey(SurveyFormat::Json, {pictured, blank}, extras);
    EXPECT_NE(json.find("\"thumbnail\": \"0175.2500MHz-E5.png\""), std::string::npos) << json;
    EXPECT_EQ(json.find("E6.png"), std::string::npos) << json;
}

TEST(SurveyFiles, EachFormatAsItsReaderWantsIt) {
    SurveyStation e5{175.25, 0x42, true, 2, "E5", 0, false, {}, {}, 0, 0};
    SurveyStation odd{475.5, 0x41, true, 3, "22", -1750, false, {}, {}, 0, 0};
    odd.sound = "bilingual";
    const std::vector<SurveyStation> stations{e5, odd};
    const std::string tvtime = WriteSurvey(SurveyFormat::Tvtime, stations);
    EXPECT_NE(tvtime.find("<list norm=\"PAL\" frequencies=\"Custom\">"), std::string::npos) << tvtime;
    EXPECT_NE(tvtime.find("<station name=\"E5\" active=\"1\" position=\"0\" band=\"Custom\" channel=\"175.25MHz\""),
              std::string::npos) << tvtime;
    EXPECT_NE(tvtime.find("name=\"475.50 MHz\" active=\"1\" position=\"1\" band=\"Custom\" channel=\"475.5MHz\""),
              std::string::npos) << tvtime;
    const std::string xawtv = WriteSurvey(SurveyFormat::Xawtv, stations);
    EXPECT_NE(xawtv.find("\n[E5]\nfreq = 175.25\n"), std::string::npos) << xawtv;
    EXPECT_NE(xawtv.find("\n[475.50 MHz]\nfreq = 475.5\n"), std::string::npos) << xawtv;
    // Their readers know no sound: their files keep their form.
    EXPECT_EQ(tvtime.find("bilingual"), std::string::npos) << tvtime;
    EXPECT_EQ(xawtv.find("bilingual"), std::string::npos) << xawtv;
    EXPECT_EQ(WriteSurvey(SurveyFormat::Csv, stations),
              "frequency_mhz,name,channel,offset_khz,lock,afc,status,sound\n175.25,E5,E5,0,1,2,66,unknown\n"
              "475.5,475.50 MHz,22,-1750,1,3,65,bilingual\n");
    EXPECT_EQ(WriteSurvey(SurveyFormat::Json, {e5}),
              "{\"stations\": [\n  {\"frequency_mhz\": 175.25, \"frequency_hz\": 175250000, \"name\": \"E5\", \"channel\": \"E5\", "
              "\"offset_khz\": 0, \"lock\": true, \"afc\": 2, \"status\": 66, \"sound\": \"unknown\"}\n]}\n");
    EXPECT_NE(WriteSurvey(SurveyFormat::Html, stations).find("<dt>Sound</dt><dd>bilingual</dd>"), std::string::npos);
    EXPECT_EQ(WriteSurvey(SurveyFormat::Json, {}), "{\"stations\": []}\n");

    const std::pair<const char*, std::optional<SurveyFormat>> names[] = {
        {"/home/u/.tvtime/stationlist.xml", SurveyFormat::Tvtime}, {"/home/u/.xawtv", SurveyFormat::Xawtv},
        {"band.XAWTV", SurveyFormat::Xawtv}, {"x/stations.csv", SurveyFormat::Csv}, {"s.json", SurveyFormat::Json},
        {"stations.txt", std::nullopt}, {"csv", std::nullopt},
    };
    for (const auto& [path, format] : names) EXPECT_EQ(FormatForFile(path), format) << path;
}

namespace {
std::vector<std::string> Texts(const std::vector<MapShape>& shapes) {
    std::vector<std::string> out;
    for (const MapShape& s : shapes) {
        if (s.kind == MapShape::Kind::Text || s.kind == MapShape::Kind::Upright) out.push_back(s.text);
    }
    return out;
}
bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}
SurveyStation Pictured(double mhz, const char* channel, PictureClass kind) {
    SurveyStation s{mhz, 0x42, true, 2, channel, 0, true, {}, {}, 1, 1};
    s.picture.kind = kind;
    s.thumbnail.width = 4, s.thumbnail.height = 3;
    s.thumbnail.rgb.assign(4 * 3 * 3, 128);
    return s;
}
}  // namespace

// The band map as the window and the contact sheet both draw it: a station
// at either end of the range on the plot with its name, the scale's ticks
// and words, a legend naming only the marks there are, and a name that meets
// the one before it moved to the next row, or left out when no row is free.
TEST(BandMap, OneDrawingForTheWindowAndThePage) {
    const auto width = [](std::string_view t) { return static_cast<int>(t.size()) * 7; };
    const std::vector<SurveyStation> stations{Pictured(48.25, "E2", PictureClass::Colour), Pictured(50.25, "X1", PictureClass::Colour),
                                              Pictured(52.25, "X2", PictureClass::NoPicture), Pictured(855.25, "69", PictureClass::Colour)};
    const std::vector<SurveySample> samples{{48.25, 0x42}, {400, 0x00}, {855.25, 0x42}};
    const struct {
        const char* what;
        int rows;
        bool english;
        std::vector<const char*> names, absent;
        const char* scale;
    } cases[] = {
        {"two rows, English", 2, true, {"E2", "X1", "69"}, {"X2"}, "centred"},
        {"three rows, Czech", 3, false, {"E2", "X1", "X2", "69"}, {}, "uprostřed"},
    };
    for (const auto& c : cases) {
        const BandMapGeometry g(600, 200, 48.25, 855.25, c.rows);
        EXPECT_EQ(g.MHzToX(48.25), g.Plot().left) << c.what;
        EXPECT_EQ(g.MHzToX(855.25), g.Plot().Right()) << c.what << ": the range's top on the plot, not past it";
        const std::vector<MapShape> shapes = DrawBandMap(g, samples, stations, text::SheetWords(c.english), width);
        const std::vector<std::string> texts = Texts(shapes);
        for (const char* name : c.names) EXPECT_TRUE(Has(texts, name)) << c.what << ": " << name;
        for (const char* name : c.absent) EXPECT_FALSE(Has(texts, name)) << c.what << ": " << name << " has no row free";
        for (int mhz = 50; mhz <= 850; mhz += 50) EXPECT_TRUE(Has(texts, std::to_string(mhz))) << c.what << ": tick " << mhz;
        EXPECT_TRUE(Has(texts, c.scale)) << c.what;
        const text::SheetTexts& w = text::SheetWords(c.english);
        EXPECT_TRUE(Has(texts, w.Classes[0]) && Has(texts, w.Classes[2])) << c.what;
        EXPECT_FALSE(Has(texts, w.Classes[1])) << c.what << ": no station without colour, no such mark in the legend";
        EXPECT_FALSE(Has(texts, w.Station)) << c.what << ": every station pictured";
        // The top station's line on the plot's last column.
        const bool topLine = std::any_of(shapes.begin(), shapes.end(), [&](const MapShape& s) {
            return s.kind == MapShape::Kind::Line && s.x == g.Plot().Right() && s.y == g.Plot().top;
        });
        EXPECT_TRUE(topLine) << c.what;
        // Every name within the map's width.
        for (const MapShape& s : shapes) {
            if (s.kind != MapShape::Kind::Text) continue;
            EXPECT_TRUE(s.box.left >= 0 && s.box.left + s.box.width <= g.Width()) << c.what << ": " << s.text;
        }
    }

    // As SVG: each text once as text, escaped.
    const BandMapGeometry g(400, 150, 100, 200);
    SurveyStation odd = Pictured(150, "<&\">", PictureClass::NoColour);
    odd.offsetKhz = 0;
    const std::string svg = BandMapSvg(g, DrawBandMap(g, {}, {odd}, text::SheetWords(true), SvgTextWidth), "a <map>");
    EXPECT_NE(svg.find(">&lt;&amp;&quot;&gt;</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("aria-label=\"a &lt;map&gt;\""), std::string::npos) << svg;
    EXPECT_EQ(svg.find("<&"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">picture without colour</text>"), std::string::npos) << svg;
}

// The contact sheet: its title and words in the language asked for (Czech
// with its plural forms), the date and the settings' file (escaped, bytes
// that are no text shown as such), every station a card with its picture or
// a place saying why there is none, its frequency, channel, class, AFC in
// words and a place for its sound; the band map inline.
TEST(ContactSheet, APageForEveryStationInTheInterfacesLanguage) {
    testing::ScopedEnv env;
    env.Set("TZ", "UTC0");
    tzset();
    SurveyStation blind{300, 0x41, true, 3, "S21", -3250, false, {}, {}, 0, 0};
    const std::vector<SurveyStation> five{Pictured(175.25, "E5", PictureClass::Colour), Pictured(182.25, "E6", PictureClass::NoPicture),
                                          blind, Pictured(471.25, "21", PictureClass::NoColour), Pictured(479.25, "22", PictureClass::Colour)};
    const struct {
        const char* what;
        bool english;
        std::size_t count;
        std::optional<std::string> settings;
        std::vector<std::string> wanted;
    } cases[] = {
        {"English, one station", true, 1, "/etc/ativideo.ini",
         {"<html lang=\"en\">", "<title>Band survey: 1 station, 48.25 to 855.25 MHz</title>",
          "Surveyed 1970-01-01 00:00 +0000<br>\nSettings <code>/etc/ativideo.ini</code>", "<h2>175.25 MHz</h2>",
          "<dt>Channel</dt><dd>E5 (0 kHz)</dd>", "<dd class=\"colour\">colour picture</dd>", "<dt>AFC</dt><dd>centred (2)</dd>",
          "<dt>Sound</dt><dd><span class=\"grey\">unknown</span></dd>"}},
        {"Czech, three", false, 3, std::nullopt,
         {"<html lang=\"cs\">", "<title>Průzkum pásma: 3 stanice, 48.25 až 855.25 MHz</title>",
          "Nastavení žádné nenalezeno (výchozí hodnoty)", "<dd class=\"none\">žádný obraz</dd>",
          "<div class=\"blank\">bez obrazu</div>", "<dt>Kanál</dt><dd>S21 (-3250 kHz)</dd>", "<dt>AFC</dt><dd>mimo střed (3)</dd>",
          "<dt>Zvuk</dt>", ">údaj AFC</text>", ">uprostřed</text>"}},
        {"Czech, five", false, 5, "/home/<b>&amp;\"\x01\xff.ini",
         {"<title>Průzkum pásma: 5 stanic, ", "<code>/home/&lt;b&gt;&amp;amp;&quot;\xEF\xBF\xBD\xEF\xBF\xBD.ini</code>",
          "<dd class=\"grey\">obraz bez barvy</dd>"}},
    };
    for (const auto& c : cases) {
        SurveyExtras extras;
        extras.lowMHz = 48.25, extras.highMHz = 855.25;
        extras.english = c.english;
        extras.surveyed = 0;
        extras.settingsFile = c.settings;
        const std::vector<SurveyStation> stations(five.begin(), five.begin() + static_cast<long>(c.count));
        const std::string html = WriteSurvey(SurveyFormat::Html, stations, extras);
        for (const std::string& w : c.wanted) EXPECT_NE(html.find(w), std::string::npos) << c.what << ": " << w << "\n" << html;
        const auto count = [&](const std::string& what) {
            std::size_t n = 0;
            for (std::size_t at = html.find(what); at != std::string::npos; at = html.find(what, at + 1)) ++n;
            return n;
        };
        const std::size_t thumbnails = static_cast<std::size_t>(
            std::count_if(stations.begin(), stations.end(), [](const SurveyStation& s) { return s.pictured; }));
        EXPECT_EQ(count("<section class=\"card\">"), c.count) << c.what;
        EXPECT_EQ(count("<img src=\"data:image/png;base64,"), thumbnails) << c.what;
        EXPECT_EQ(count("<svg class=\"map\""), 1u) << c.what;
        EXPECT_NE(html.find("@page { size: A4;"), std::string::npos);
        EXPECT_NE(html.find("break-inside: avoid"), std::string::npos);
        EXPECT_EQ(html.find("<script"), std::string::npos);
        EXPECT_EQ(html.find('\x01'), std::string::npos) << c.what;
    }
}

// The radio's stations: a name only once RDS gave it whole, bytes a file
// or a terminal cannot show as '?', a station without a name by its
// frequency, and xawtv radio's own "Hz=name" lines.
TEST(SurveyFiles, EachRadioFormatAsItsReaderWantsIt) {
    RdsState named;
    named.piValid = true;
    named.pi = 0x2F01;
    named.psComplete = true;
    named.ps = "P,ONE";
    named.rtComplete = true;
    named.rt = "Caf\xe9 \"news\"";
    RdsState half;  // a PI, and eight characters not yet whole
    half.piValid = true;
    half.pi = 0xD3;
    half.ps = "RADIO 2";
    const std::vector<RadioFind> stations{
        {{95.8, {80, true, std::nullopt}}, named},
        {{101.05, {45, false, std::nullopt}}, half},
        {{104.5, {60, true, std::nullopt}}, std::nullopt},
    };
    const RadioBand& ccir = kRadioBands[0];
    EXPECT_EQ(WriteRadioSurvey(RadioFormat::Radio, stations, ccir),
              "# FM stations found by Rastel's radio survey, for xawtv's radio (~/.radio)\n[Stations]\n"
              "95800000=P,ONE\n101050000=101.05 MHz\n104500000=104.50 MHz\n");
    EXPECT_EQ(WriteRadioSurvey(RadioFormat::Csv, stations, ccir),
              "frequency_mhz,name,signal,stereo,pi,ps,radiotext\n"
              "95.8,\"P,ONE\",80,1,2F01,\"P,ONE\",\"Caf? \"\"news\"\"\"\n"
              "101.05,101.05 MHz,45,0,00D3,,\n"
              "104.5,104.50 MHz,60,1,,,\n");
    EXPECT_EQ(WriteRadioSurvey(RadioFormat::Json, {stations[0], stations[2]}, ccir),
              "{\"band\": {\"name\": \"CCIR\", \"low_mhz\": 87.5, \"high_mhz\": 108}, \"stations\": [\n"
              "  {\"frequency_mhz\": 95.8, \"frequency_hz\": 95800000, \"name\": \"P,ONE\", \"signal\": 80, \"stereo\": true, "
              "\"ps\": \"P,ONE\", \"radiotext\": \"Caf? \\\"news\\\"\", \"pi\": \"2F01\"},\n"
              "  {\"frequency_mhz\": 104.5, \"frequency_hz\": 104500000, \"name\": \"104.50 MHz\", \"signal\": 60, "
              "\"stereo\": true, \"ps\": null, \"radiotext\": null, \"pi\": null}\n]}\n");
    EXPECT_EQ(WriteRadioSurvey(RadioFormat::Json, {}, kRadioBands[1]),
              "{\"band\": {\"name\": \"OIRT\", \"low_mhz\": 65.8, \"high_mhz\": 74}, \"stations\": []}\n");
    const std::string html = WriteRadioSurvey(RadioFormat::Html, stations, ccir);
    EXPECT_NE(html.find("<title>Radio survey: 3 stations, CCIR 87.5 to 108 MHz</title>"), std::string::npos) << html;
    EXPECT_NE(html.find("<tr><td class=\"number\">95.8 MHz</td><td>P,ONE</td><td class=\"number\">80 %</td><td>stereo</td>"
                        "<td>2F01</td><td>Caf? &quot;news&quot;</td></tr>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<td>&mdash;</td><td class=\"number\">45 %</td><td>mono</td><td>00D3</td><td>&mdash;</td>"),
              std::string::npos)
        << html;
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(RadioSurveyLines(stations),
              "95.8 MHz, signal 80 %, stereo, P,ONE\n101.05 MHz, signal 45 %, mono\n104.5 MHz, signal 60 %, stereo\n");
    // radio takes at most 30 characters of a name; RDS's are 8, the
    // fallback 10: none is cut, and a name never holds a line's end.
    RdsState control;
    control.psComplete = true;
    control.ps = "A\nB\rC";
    EXPECT_EQ(RdsName(control), "A?B?C");

    const std::pair<const char*, std::optional<RadioFormat>> names[] = {
        {"/home/u/.radio", RadioFormat::Radio}, {"fm.RADIO", RadioFormat::Radio}, {"x/fm.csv", RadioFormat::Csv},
        {"fm.json", RadioFormat::Json}, {"fm.htm", RadioFormat::Html}, {"stationlist.xml", std::nullopt}, {"radio", std::nullopt},
    };
    for (const auto& [path, format] : names) EXPECT_EQ(RadioFormatForFile(path), format) << path;
}

}  // namespace
}  // namespace rastel
