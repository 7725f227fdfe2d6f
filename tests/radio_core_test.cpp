/*
 * Drives RadioCore against a FakeRadio whose signal at each frequency comes from a function, so
 * raster rounding, band limits, stepping, searching and surveying are checked without hardware.
 * Peaks models stations heard without AFC, and VividLike models flat-topped stations with an AFC
 * reading. The cases assert where a search settles, how it ends and where the tuner is left. Each
 * test builds a fresh FakeRadio and RadioCore and tunes first, so every search has a known start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "tuning/radio_core.h"

using namespace rastel;

namespace {

// A tuner whose signal at each frequency a function gives; it records what
// it was tuned to.
struct FakeRadio : RadioTuner {
    // The default gives the same default-constructed signal at every frequency.
    std::function<RadioSignal(double)> air = [](double) { return RadioSignal{}; };
    std::vector<double> tunes;
    double at = 0;
    // When set, Read fails whenever the tuner sits within 1e-6 MHz of this frequency, so a test
    // can make a search fail at a chosen step.
    std::optional<double> failReadAt;
    bool Tune(double mhz, std::string&) override {
        tunes.push_back(mhz);
        at = mhz;
        return true;
    }
    std::optional<RadioSignal> Read(std::string& why) override {
        if (failReadAt && std::abs(at - *failReadAt) < 1e-6) {
            why = "read failed at 0xC1";
            return std::nullopt;
        }
        return air(at);
    }
};

// Stations as a receiver without AFC hears them: a peak falling off 25 %
// a 50 kHz step on each side of the centre.
std::function<RadioSignal(double)> Peaks(std::vector<double> centres, int height = 100) {
    return [centres, height](double mhz) {
        RadioSignal s;
        for (double c : centres) {
            // Distance in whole 50 kHz steps: 95.1 from a 95.0 centre is 2 steps, so a height of
            // 100 gives 50. When peaks overlap, the max keeps the nearest centre's value.
            const int steps = static_cast<int>(std::lround(std::abs(mhz - c) / 0.05));
            s.Percent = std::max(s.Percent, height - 25 * steps);
        }
        // With a height of 100, only the centre (100) and its neighbours (75) count as stereo.
        s.Stereo = s.Percent >= 75;
        return s;
    };
}

// As vivid's receiver: full signal over 100 kHz either side of a whole MHz,
// so the peak alone puts no step above its neighbours; the AFC says how far
// off the centre the tuner is.
RadioSignal VividLike(double mhz) {
    // 94.05 rounds to 94 and is 50 kHz off, so it gives full signal with AfcKHz 50. At 93.85 it is
    // 150 kHz off and gives the default signal.
    const double centre = std::round(mhz);
    const double offKHz = (mhz - centre) * 1000;
    RadioSignal s;
    // 100.5 rather than 100 keeps steps exactly 100 kHz off, such as 93.9, inside despite
    // floating-point error.
    if (std::abs(offKHz) <= 100.5) {
        s.Percent = 100;
        s.AfcKHz = offKHz;
        // Only the centre itself is stereo, so a station found in stereo was found at its AFC
        // zero.
        s.Stereo = std::abs(offKHz) < 1;
    }
    return s;
}

bool Near(double a, double b) { return std::abs(a - b) < 1e-6; }

}  // namespace

TEST(RadioCore, TheRasterIsFiftyKilohertzFromEachBandsBottom) {
    FakeRadio radio;
    RadioCore ccir(radio, kRadioBands[0]), oirt(radio, kRadioBands[1]);
    // The grid counts from the band's bottom: 95.02 is 0.4 of a step past 95.0 and rounds down,
    // while 95.03 is 0.6 and rounds up.
    EXPECT_DOUBLE_EQ(ccir.OnRaster(95.02), 95.0);
    EXPECT_DOUBLE_EQ(ccir.OnRaster(95.03), 95.05);
    EXPECT_DOUBLE_EQ(oirt.OnRaster(66.0), 66.0);
    // OIRT's grid starts at 65.8, so 65.83 is 0.6 of a step above it and lands on 65.85.
    EXPECT_DOUBLE_EQ(oirt.OnRaster(65.83), 65.85);
    std::string why;
    // An out-of-band tune fails with a message and never reaches the tuner, as the empty tunes
    // list shows.
    EXPECT_FALSE(ccir.TuneTo(108.1, why));
    EXPECT_EQ(why, "108.1 MHz is outside the CCIR band, 87.5 to 108 MHz");
    EXPECT_TRUE(radio.tunes.empty());
    EXPECT_TRUE(ccir.TuneTo(108, why));
    // A thousand steps land where one tune does.
    ASSERT_TRUE(ccir.TuneTo(87.5, why));
    // 410 steps of 50 kHz from 87.5 cover exactly 20.5 MHz, ending on 108.0.
    for (int i = 0; i < 410; ++i) ASSERT_TRUE(ccir.Step(1, why));
    EXPECT_EQ(*ccir.Frequency(), 108.0);
    // A step past the top still succeeds but leaves the frequency at 108.
    EXPECT_TRUE(ccir.Step(1, why)) << "held at the band's top";
    EXPECT_EQ(*ccir.Frequency(), 108.0);
    EXPECT_EQ(RadioBandNamed("oirt")->Low, 65.8);
    EXPECT_EQ(RadioBandNamed("76-95")->Name, "Japan");
    EXPECT_FALSE(RadioBandNamed("LW"));
}

TEST(RadioCore, ASearchSettlesOnTheStationsCentreEachWay) {
    const struct {
        const char* what;
        std::function<RadioSignal(double)> air;
        double from;
        bool up;
        double settles;
    } cases[] = {
        {"a peak, up", Peaks({95.0}), 94.0, true, 95.0},
        {"a peak, down", Peaks({95.0}), 96.0, false, 95.0},
        // Two steps at the top: the middle of the half-height width, the
        // lower of the two middles when they tie.
        {"a flat top", [](double f) { return RadioSignal{std::abs(f - 95.025) < 0.03 ? 90 : std::abs(f - 95.025) < 0.08 ? 50 : 0, false, {}}; }, 94.0, true, 95.0},
        {"lopsided: strong step on a shoulder", [](double f) {
             // Signal by step offset from 95.0. The strongest step is 0, at 85, but the steps at
             // or above half of that run from -2 to 4 (94.9 to 95.2), and their middle is 95.05,
             // the expected centre.
             const int k = static_cast<int>(std::lround((f - 95.0) / 0.05));
             static const std::map<int, int> shape = {{-2, 45}, {-1, 80}, {0, 85}, {1, 80}, {2, 70}, {3, 60}, {4, 45}};
             const auto it = shape.find(k);
             return RadioSignal{it == shape.end() ? 0 : it->second, false, {}};
         }, 94.0, true, 95.05},
        {"AFC: its zero, not the flat peak's first step", VividLike, 93.5, true, 94.0},
        {"AFC, down", VividLike, 94.5, false, 94.0},
    };
    for (const auto& c : cases) {
        FakeRadio radio;
        radio.air = c.air;
        RadioCore core(radio, kRadioBands[0]);
        std::string why;
        ASSERT_TRUE(core.TuneTo(c.from, why));
        const auto r = core.Search(c.up, {});
        ASSERT_EQ(r.End, RadioCore::SearchEnd::Found) << c.what;
        EXPECT_TRUE(Near(r.Station.Mhz, c.settles)) << c.what << ": " << r.Station.Mhz;
        EXPECT_TRUE(Near(radio.at, c.settles)) << c.what << ": left tuned elsewhere";
    }
}

TEST(RadioCore, FromAStationTheNextOneNeverTheSame) {
    FakeRadio radio;
    // The two peaks are 400 kHz apart: an up search from the first must skip the station it starts
    // on.
    radio.air = Peaks({95.0, 95.4});
    RadioCore core(radio, kRadioBands[0]);
    std::string why;
    ASSERT_TRUE(core.TuneTo(95.0, why));
    auto r = core.Search(true, {});
    ASSERT_EQ(r.End, RadioCore::SearchEnd::Found);
    EXPECT_TRUE(Near(r.Station.Mhz, 95.4)) << r.Station.Mhz;
    r = core.Search(false, {});
    ASSERT_EQ(r.End, RadioCore::SearchEnd::Found);
    EXPECT_TRUE(Near(r.Station.Mhz, 95.0)) << r.Station.Mhz;
    // Nothing above: the band's end, and back where it started.
    ASSERT_TRUE(core.TuneTo(95.4, why));
    // There is no station above 95.4, so the search ends BandEnd and the test expects both tuner
    // and core back at 95.4.
    r = core.Search(true, {});
    EXPECT_EQ(r.End, RadioCore::SearchEnd::BandEnd);
    EXPECT_TRUE(Near(radio.at, 95.4));
    EXPECT_TRUE(Near(*core.Frequency(), 95.4));
}

// VividLike puts a station on each whole MHz from 88 to 108, 21 in all, and each must be found at
// its AFC zero and so in stereo.
TEST(RadioCore, ASurveyFindsEveryStationOnceCentredEdgesIncluded) {
    FakeRadio radio;
    radio.air = VividLike;  // 88 .. 108, the top on the band's last step
    RadioCore core(radio, kRadioBands[0]);
    std::vector<RadioStation> stations;
    int told = 0;
    // The callback is expected to run once per station stored.
    const auto r = core.Survey(stations, {}, [&](const RadioStation&) { ++told; });
    EXPECT_EQ(r.End, RadioCore::SearchEnd::Found);
    ASSERT_EQ(stations.size(), 21u);
    EXPECT_EQ(told, 21);
    for (std::size_t i = 0; i < stations.size(); ++i) {
        EXPECT_TRUE(Near(stations[i].Mhz, 88.0 + static_cast<double>(i))) << i << ": " << stations[i].Mhz;
        EXPECT_TRUE(stations[i].Signal.Stereo) << stations[i].Mhz;
    }
    // A station on the band's first step, without AFC.
    FakeRadio low;
    // 87.5 is the band's first step, so this station has no step below it to rise from.
    low.air = Peaks({87.5, 90.0});
    RadioCore lowCore(low, kRadioBands[0]);
    stations.clear();
    lowCore.Survey(stations, {});
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_TRUE(Near(stations[0].Mhz, 87.5)) << stations[0].Mhz;
    EXPECT_TRUE(Near(stations[1].Mhz, 90.0)) << stations[1].Mhz;
}

TEST(RadioCore, StopAndFailureEndTheSearchWhereItIs) {
    FakeRadio radio;
    radio.air = Peaks({100.0});
    RadioCore core(radio, kRadioBands[0]);
    std::string why;
    ASSERT_TRUE(core.TuneTo(90.0, why));
    int asked = 0;
    // asked reaches 5 on the fifth call, so four steps are allowed: 90.0 plus four 50 kHz steps is
    // 90.2.
    auto r = core.Search(true, [&] { return ++asked < 5; });
    EXPECT_EQ(r.End, RadioCore::SearchEnd::Stopped);
    EXPECT_TRUE(Near(*core.Frequency(), 90.2)) << "four steps made, the fifth stopped";
    // From 90.2, the second step up is 90.3, whose read fails, so the search ends Failed and
    // carries the tuner's message.
    radio.failReadAt = 90.3;
    r = core.Search(true, {});
    EXPECT_EQ(r.End, RadioCore::SearchEnd::Failed);
    EXPECT_EQ(r.Why, "read failed at 0xC1");
    std::vector<RadioStation> stations;
    // The survey meets the same failing read and must leave stations empty.
    r = core.Survey(stations, {});
    EXPECT_EQ(r.End, RadioCore::SearchEnd::Failed);
    EXPECT_TRUE(stations.empty());
}
