// Numbers that leave the program are written the same under any locale: Qt
// sets the C library's from the environment, and Czech (the interface's
// default) and German write a decimal comma. The test command generates both
// locales; a machine without them fails here rather than pass unchecked.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "common/format_freq.h"
#include "fake_target.h"
#include "remote/rigctl_session.h"
#include "sim/sim_config.h"
#include "remote/survey_lines.h"
#include "survey/station_lists.h"
#include "tuning/channel_table.h"

namespace rastel {
namespace {

std::string Everything() {
    testing::FakeTarget target;  // a tuner at 175.25 MHz: every answer that carries a number
    RigctlSession session(target, "9.99");
    session.Receive("\\dump_state\n\\dump_caps\nf\n+f\nm\n\\get_vfo_info VFOA\nl STRENGTH\nl RAWSTR\n\\rastel_status\n");
    std::string out = session.TakeOutput();
    const std::vector<SurveyStation> stations{{175.25, 0x42, true, 2, "E5", 0, false, {}, {}, 0, 0}, {475.5, 0x41, true, 3, "22", -1750, false, {}, {}, 0, 0}};
    for (SurveyFormat f : {SurveyFormat::Tvtime, SurveyFormat::Xawtv, SurveyFormat::Csv, SurveyFormat::Json}) {
        out += WriteSurvey(f, stations);
    }
    out += SurveyLines(stations) + FormatFreq(48.28125) + stations[1].Name();
    // The simulator reads its settings inside a program that has set the locale.
    const sim::SimConfig sim = sim::ParseSimConfig(
        [](const std::string& key, void*) -> std::optional<sim::SettingValue> {
            if (key == "Stations") return sim::SettingValue{"175.25, 471.5", {}};
            if (key == "FailRate") return sim::SettingValue{"0.25", {}};
            return std::nullopt;
        },
        nullptr);
    for (double mhz : sim.Stations) (out += " ") += FormatFreq(mhz);
    ((out += " ") += FormatFreq(sim.FailRate)) += " problems " + std::to_string(sim.Problems.size());
    return out;
}

TEST(Locale, NumbersThatLeaveTheProgramAreTheSameUnderAnyLocale) {
    ASSERT_TRUE(std::setlocale(LC_ALL, "C"));
    const std::string plain = Everything();
    ASSERT_NE(plain.find("48250000.000000 855250000.000000"), std::string::npos) << plain;
    ASSERT_NE(plain.find(" 175.25 471.5 0.25 problems 0"), std::string::npos) << plain;
    for (const char* locale : {"cs_CZ.UTF-8", "de_DE.UTF-8"}) {
        ASSERT_TRUE(std::setlocale(LC_ALL, locale))
            << locale << " is not installed: the test command generates it (locale-gen)";
        char comma[8];
        std::snprintf(comma, sizeof comma, "%.1f", 0.5);
        ASSERT_STREQ(comma, "0,5") << "the locale writes a decimal comma, or this test checks nothing";
        EXPECT_EQ(Everything(), plain) << locale;
    }
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace rastel
