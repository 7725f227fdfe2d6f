/*
 * Exercises the tuning core against a fake I2C bus, a recording view and recording dialogs. Each
 * test drives the core through its public calls, such as band buttons, tunes, steps, scroll
 * positions, settings, status reads and searches. It then compares the bytes the bus recorded and
 * the state and captions left in the view. CoreFixture tests begin on a core that is already
 * probed and started in band 2 at 170 MHz, so they call bus.Clear() before the action whose
 * messages they check. TypedCoreTest instead builds a core for a numbered tuner type and standard
 * and must call Start first. One test shares the bus between the core and an I2cRadio through
 * RadioSide, to show that television retunes fully after the radio.
 */
#include "tuning/radio_i2c.h"
#include "tuning/tuning_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core_fixture.h"
#include "exact_decimal.h"
#include "sim/station_model.h"

namespace rastel {
namespace {

using testing::FakeBus;
using testing::RecordingDialogs;
using testing::RecordingView;
using Bytes = std::vector<std::uint8_t>;

using TuningTest = testing::CoreFixture;

// No action is taken here, so the three transfers are the fixture's own start-up: a one-byte
// write, the four-byte tune, then a one-byte read from the address one above the write address.
TEST_F(TuningTest, StartUpProbesThenProgramms170MHzThenReadsStatus) {
    ASSERT_EQ(bus.transfers.size(), 3u);
    EXPECT_EQ(bus.transfers[0].address, 0xC0);
    EXPECT_EQ(bus.transfers[0].data, Bytes{0x00});
    EXPECT_EQ(bus.transfers[1].address, 0xC0);
    EXPECT_EQ(bus.transfers[1].data, (Bytes{0x0D, 0x0E, 0x8E, 0x91}));  // no ratio chosen yet: 8E
    EXPECT_EQ(bus.transfers[2].address, 0xC1);
    EXPECT_EQ(bus.transfers[2].readCount, 1);

    EXPECT_EQ(S().Band, 2);
    EXPECT_EQ(S().LastFreq, 170);
    EXPECT_EQ(S().TuningStep, 0.0625);
    EXPECT_EQ(S().StepsPerMHz, 16);
    EXPECT_EQ(view.curFreq, "170 MHz");
    EXPECT_EQ(view.lowCaption, "170 MHz");
    EXPECT_EQ(view.highCaption, "450 MHz");
    EXPECT_EQ(view.band, 2);
    EXPECT_EQ(view.gauge, 0);
    EXPECT_EQ(view.channel, 0);
    EXPECT_EQ(view.channelLines.size(), 133u);
    EXPECT_FALSE(view.bandButtons) << "the module's buttons keep their captions";
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Each case clears the bus first so that only the single message of that band change is compared.
// The cases end on band 2, so the final press of band 2 tests pressing the current band's button.
TEST_F(TuningTest, BandButtonsLandOnTheBandsLowerLimit) {
    struct Case {
        int band;
        double freq;
        const char* low;
        const char* high;
        Bytes bytes;
    } cases[] = {
        {1, 48.25, "48.25 MHz", "170 MHz", {0x05, 0x72, 0x8E, 0xA1}},
        {3, 450, "450 MHz", "855.25 MHz", {0x1E, 0x8E, 0x8E, 0x03}},
        {2, 170, "170 MHz", "450 MHz", {0x0D, 0x0E, 0x8E, 0x91}},
    };
    for (const Case& c : cases) {
        bus.Clear();
        core.PressBandButton(c.band);
        EXPECT_EQ(S().Band, c.band);
        EXPECT_EQ(S().LastFreq, c.freq);
        EXPECT_EQ(view.band, c.band);
        EXPECT_EQ(view.lowCaption, c.low);
        EXPECT_EQ(view.highCaption, c.high);
        EXPECT_EQ(bus.Messages(), std::vector<Bytes>{c.bytes}) << "divider first after a band change";
    }
    bus.Clear();
    core.PressBandButton(2);  // the current band's button does nothing
    EXPECT_TRUE(bus.transfers.empty());
}

// Band 2 owns 170 exactly, while 169.9375, one 0.0625 step below, belongs to band 1. The two
// messages after that tune show that a band change first sends the new band's lower limit and only
// then the target.
TEST_F(TuningTest, BandEdgesAreClosedBelowAndOpenAbove) {
    core.PressBandButton(1);
    bus.Clear();
    core.TuneTo(170);
    EXPECT_EQ(S().Band, 2);
    EXPECT_EQ(S().LastFreq, 170);

    bus.Clear();
    core.TuneTo(169.9375);  // what "<" asks for at 170
    EXPECT_EQ(S().Band, 1);
    EXPECT_EQ(S().LastFreq, 169.9375);
    const auto m = bus.Messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], (Bytes{0x05, 0x72, 0x8E, 0xA1}));  // first 48.25, divider first
    EXPECT_EQ(m[1][0], 0x0D);                         // then 169.9375, divider first too
    EXPECT_EQ(m[1][3], 0xA1);
}

// 854 + 2 = 856 lies above 855.25, so StepMHz stops at the top and both gauge and scroll reach
// their maximum of 10000. In band 1, 48.25 − 2 clamps back to 48.25, the current frequency, so
// nothing is sent. StepOneTuningStep moves by one TuningStep of 0.0625.
TEST_F(TuningTest, StepButtonsClampAtTheEndsOfTheTunersRange) {
    core.PressBandButton(3);
    core.TuneTo(854);
    core.StepMHz(2.0);
    EXPECT_EQ(S().LastFreq, 855.25);
    EXPECT_EQ(view.gauge, 10000);
    EXPECT_EQ(view.scroll, 10000);
    EXPECT_EQ(view.curFreq, "855.25 MHz");

    core.PressBandButton(1);
    bus.Clear();
    core.StepMHz(-2.0);  // 46.25 lies in no band: clamped to 48.25, which is where we are
    EXPECT_TRUE(bus.transfers.empty());
    core.StepOneTuningStep(+1);
    EXPECT_EQ(S().LastFreq, 48.3125);
    core.StepOneTuningStep(-1);
    EXPECT_EQ(S().LastFreq, 48.25);
}

// The view fields are set to sentinel values first, so the checks prove they were written again
// even though the bus stays silent.
TEST_F(TuningTest, TuneToTheCurrentFrequencyRefreshesTheDisplayAndSendsNothing) {
    view.curFreq.clear();
    view.gauge = view.scroll = view.channel = -1;
    bus.Clear();
    core.TuneTo(170);
    EXPECT_TRUE(bus.transfers.empty());
    EXPECT_EQ(view.curFreq, "170 MHz");
    EXPECT_EQ(view.gauge, 0);
    EXPECT_EQ(view.scroll, 0);
    EXPECT_EQ(view.channel, 0);
}

// Every one of the 10000 positions in each band must tune to a frequency whose own position maps
// back to the same value, and its text must match the reference formatter exactly. ASSERT stops
// the sweep at the first failure instead of reporting thousands.
TEST_F(TuningTest, EveryScrollPositionComesBackAndShowsItsFrequencyExactly) {
    for (int band : {1, 2, 3}) {
        core.PressBandButton(band);
        for (int p = 0; p < 10000; ++p) {
            core.TuneToScrollPosition(p);
            ASSERT_EQ(S().Band, band);
            ASSERT_EQ(view.scroll, p) << "band " << band << " position " << p;
            ASSERT_EQ(view.curFreq, testing::ReferenceFormatFreq(S().LastFreq) + " MHz")
                << "band " << band << " position " << p;
        }
    }
}

// Band 1 spans 121.75 MHz, so one scroll unit is about 0.012 MHz, less than a 0.0625 step. Each of
// positions 1 to 3 must still show its own position and send its own message, three in all.
TEST_F(TuningTest, ScrollBarArrowMovesOneUnitEvenInBand1) {
    core.PressBandButton(1);
    bus.Clear();
    for (int p = 1; p <= 3; ++p) {
        core.TuneToScrollPosition(p);
        EXPECT_EQ(view.scroll, p);
    }
    EXPECT_EQ(bus.Messages().size(), 3u);
}

// Position 10000 is band 2's upper limit of 450, which the band does not include. The tune
// therefore moves to band 3, where 450 is the bottom and shows as position 0.
TEST_F(TuningTest, ScrollBarAtItsMaximumInBand2SwitchesToBand3AtPosition0) {
    core.TuneToScrollPosition(10000);
    EXPECT_EQ(S().Band, 3);
    EXPECT_EQ(S().LastFreq, 450);
    EXPECT_EQ(view.scroll, 0);
    EXPECT_EQ(view.curFreq, "450 MHz");
}

// TuneTo sets the scroll bar, and this callback feeds that position straight back into
// TuneToScrollPosition. One message and a final 300 show that the re-entrant call tunes nothing.
TEST_F(TuningTest, ScrollChangesWhileTuningAreIgnored) {
    // A scroll bar that reports the position TuneTo gives it, as Qt's does.
    view.onScroll = [this](int p) { core.TuneToScrollPosition(p); };
    bus.Clear();
    core.TuneTo(300);
    EXPECT_EQ(bus.Messages().size(), 1u);
    EXPECT_EQ(S().LastFreq, 300);
}

// Disabling the PLL tunes 0.01 MHz up and then back. There are exactly two messages, and the state
// ends on the frequency it started from.
TEST_F(TuningTest, PllSwitchNudgesAndEndsWhereItWas) {
    bus.Clear();
    core.SetPllDisabled(true);
    EXPECT_TRUE(S().PllDisabled);
    auto m = bus.Messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0][2], 0x8F);  // up 0.01, divider first, PLL bit set
    EXPECT_EQ(m[1][0], 0x8F);  // back down, control first
    EXPECT_EQ(S().LastFreq, 170);
}

// At the top of the range the nudge up is clamped away, so only the step down is sent and the tune
// ends 0.01 below: 855.24. EXPECT_DOUBLE_EQ is used because 855.25 − 0.01 is not exact in binary.
TEST_F(TuningTest, PllSwitchAtTheTopOfBand3EndsOn855_24) {
    core.PressBandButton(3);
    core.TuneTo(855.25);
    bus.Clear();
    core.SetPllDisabled(true);
    EXPECT_EQ(bus.Messages().size(), 1u);  // the nudge up is clamped to 855.25 and sends nothing
    EXPECT_DOUBLE_EQ(S().LastFreq, 855.24);
}

// Precision 0 gives 20 steps per MHz (0.05 MHz) and precision 1 gives 32. Neither these nor fast
// tuning send anything or change the shown frequency until the next tune.
TEST_F(TuningTest, SettingsSendNothingAndTakeEffectWithTheNextTune) {
    bus.Clear();
    core.SetPrecision(0);
    core.SetFastTuning(true);
    EXPECT_TRUE(bus.transfers.empty());
    EXPECT_EQ(view.curFreq, "170 MHz");
    EXPECT_EQ(S().StepsPerMHz, 20);
    EXPECT_EQ(S().TuningStep, 0.05);
    // 175.25 is a whole multiple of 0.05, so it lies on the grid of precision 0.
    core.TuneTo(175.25);
    EXPECT_EQ(bus.Messages().back(), (Bytes{0x10, 0xBB, 0xCC, 0x91}));  // N 4283

    core.SetPrecision(1);
    EXPECT_EQ(S().StepsPerMHz, 32);
    core.SetPrecision(-1);  // a typed text that is no entry: step kept, 62.5 kHz ratio bits
    EXPECT_EQ(S().TuningStep, 0.03125);
    EXPECT_EQ(S().StepsPerMHz, 32);
    // 170 lies below 175.25, so this tune goes control byte first, and that first byte is where
    // the kept step's ratio bits show.
    core.TuneTo(170);
    EXPECT_EQ(bus.Messages().back()[0], 0xCE);
}

// Each case swaps in a status callback that ignores the tuned frequency and reads once. It checks
// the returned byte, the stored Status, and then the needle and colour in the view.
TEST_F(TuningTest, StatusByteSetsNeedleAndColour) {
    struct Case {
        std::uint8_t status;
        int needle;
        AfcColor color;
    } cases[] = {
        {0x42, 3, AfcColor::Green}, {0x02, 3, AfcColor::Black}, {0x40, 5, AfcColor::Red},
        {0x00, 5, AfcColor::Black}, {0x44, 1, AfcColor::Red},   {0x41, 4, AfcColor::Red},
        {0x43, 2, AfcColor::Red},   {0xC2, 3, AfcColor::Green},
    };
    for (const Case& c : cases) {
        // The lambda captures c by reference; it is only called within the same loop iteration.
        bus.status = [&](double) { return c.status; };
        EXPECT_EQ(core.ReadStatus(), c.status);
        EXPECT_EQ(S().Status, c.status);
        EXPECT_EQ(view.needle, c.needle) << int(c.status);
        EXPECT_EQ(view.color, c.color) << int(c.status);
    }
    // ADC 5..7: needle at 6, colour left as it was.
    for (std::uint8_t adc : {5, 6, 7}) {
        view.color = AfcColor::Green;
        bus.status = [&](double) { return static_cast<std::uint8_t>(adc); };
        core.ReadStatus();
        EXPECT_EQ(view.needle, 6);
        EXPECT_EQ(view.color, AfcColor::Green);
    }
}

// A good read first stores 0x42 and green. After that every transfer fails: the tune's write and
// its status read each raise one dialog carrying size and address, and the frequency is still
// recorded. Status keeps 0x42, and ReadStatus returns 0 on failure.
TEST_F(TuningTest, FailedTransfersAreReportedAndTheTuneGoesOn) {
    bus.status = [](double) { return std::uint8_t{0x42}; };
    core.ReadStatus();
    bus.fails = [](const testing::Transfer&) { return true; };
    dialogs.boxes.clear();
    core.TuneTo(200);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, "error writing 4 bytes to port 0xC0");
    EXPECT_EQ(dialogs.boxes[1].text, "error reading 1 byte from port 0xC1");
    EXPECT_EQ(S().LastFreq, 200);  // recorded as programmed all the same
    EXPECT_EQ(S().Status, 0x42);   // a failed read leaves status and needle
    EXPECT_EQ(core.ReadStatus(), 0);
    EXPECT_EQ(view.color, AfcColor::Green);
}

// With no address answering, FindTuner returns false after four transfers and raises no dialog.
// Reporting the missing tuner is left to the caller.
TEST(TuningStartUp, NoTunerAnswering) {
    FakeBus bus;
    bus.answering = {};
    RecordingView view;
    RecordingDialogs dialogs;
    TuningCore core(bus, view, dialogs);
    EXPECT_FALSE(core.FindTuner());
    EXPECT_EQ(bus.transfers.size(), 4u);
    EXPECT_TRUE(dialogs.boxes.empty());  // the window says it, not the core
}

// --- a tune to any frequency of the range ---------------------------------------

class TuneAcrossBands : public testing::CoreFixture {};

// A second core reaches 855.25 the way a user would, and TuneAcrossBands must send byte-identical
// messages. From band 2 there are two: the band-3 bottom, then the target. Within band 3 each
// later tune is a single message.
TEST_F(TuneAcrossBands, TheTopOfBand3IsReachedThroughBand3) {
    // The user's way: the High button, then the scroll bar to its end.
    testing::FakeBus userBus;
    testing::RecordingView userView;
    testing::RecordingDialogs userDialogs;
    TuningCore user(userBus, userView, userDialogs);
    ASSERT_TRUE(user.FindTuner());
    user.StartUp();
    userBus.Clear();
    user.PressBandButton(3);
    user.TuneToScrollPosition(kFreqGaugeMax);

    bus.Clear();
    core.TuneAcrossBands(855.25);
    EXPECT_EQ(S().Band, 3);
    EXPECT_EQ(S().LastFreq, 855.25);
    EXPECT_EQ(view.curFreq, "855.25 MHz");
    EXPECT_EQ(bus.Messages(), userBus.Messages());
    EXPECT_EQ(bus.Messages().size(), 2u);

    bus.Clear();
    core.TuneAcrossBands(600);
    core.TuneAcrossBands(855.25);
    EXPECT_EQ(bus.Messages().size(), 2u);  // within band 3: one message each
}

// The cases run in order on one core, so each tune starts where the last one ended. They include
// the last step below each band edge.
TEST_F(TuneAcrossBands, OtherFrequenciesChooseTheirBandAsATuneDoes) {
    const std::pair<double, int> cases[] = {{48.25, 1}, {169.9375, 1}, {170, 2}, {449.9375, 2}, {450, 3}};
    for (const auto& [mhz, band] : cases) {
        core.TuneAcrossBands(mhz);
        EXPECT_EQ(S().Band, band) << mhz;
        EXPECT_EQ(S().LastFreq, mhz) << mhz;
    }
}

// --- A kernel tuner type ---------------------------------------------------

TEST(BandsForType, TheTypesLimitsAsHalfOpenBands) {
    // Each expected entry holds band number, low, high and ClickFreq, compared field by field
    // below for a type number and standard.
    const struct {
        int type;
        TvStandard standard;
        BandLimits bands[3];
    } cases[] = {
        {38, TvStandard::BG, {{1, 44, 158.0625, 101}, {2, 158.0625, 442.0625, 300}, {3, 442.0625, 958, 700}}},
        {5, TvStandard::BG, {{1, 44, 168.3125, 106}, {2, 168.3125, 447.3125, 308}, {3, 447.3125, 958, 703}}},
        // The top band's limit below tuner-core's 958 MHz.
        {79, TvStandard::BG, {{1, 44, 158.0625, 101}, {2, 158.0625, 441.0625, 300}, {3, 441.0625, 864, 653}}},
        // A hybrid type's own range.
        {63, TvStandard::BG, {{1, 50.8125, 160.0625, 105}, {2, 160.0625, 442.0625, 301}, {3, 442.0625, 858, 650}}},
        // One type, two sets of parameters: the standard's.
        {66, TvStandard::M, {{1, 44, 137.3125, 91}, {2, 137.3125, 373.3125, 255}, {3, 373.3125, 958, 666}}},
        {66, TvStandard::BG, {{1, 44, 150.0625, 97}, {2, 150.0625, 425.0625, 288}, {3, 425.0625, 958, 692}}},
    };
    for (const auto& c : cases) {
        // TunerTypeNumbered is dereferenced without a check, so every number listed here must name
        // a known type.
        const auto bands = BandsForType(*TunerTypeNumbered(c.type), c.standard);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(bands[i].Band, c.bands[i].Band) << c.type;
            EXPECT_EQ(bands[i].Low, c.bands[i].Low) << c.type << " band " << i + 1;
            EXPECT_EQ(bands[i].High, c.bands[i].High) << c.type << " band " << i + 1;
            EXPECT_EQ(bands[i].ClickFreq, c.bands[i].ClickFreq) << c.type << " band " << i + 1;
        }
    }
    // Every type's bands follow each other, and each band's bytes are the
    // kernel's for every frequency in it.
    for (const TunerType& t : AllTunerTypes()) {
        for (TvStandard standard : kTvStandards) {
            const auto bands = BandsForType(t, standard);
            const TunerParams& p = ParamsFor(t, standard);
            for (int i = 0; i < 3; ++i) {
                ASSERT_LT(bands[i].Low, bands[i].High) << t.Number;
                EXPECT_GT(bands[i].ClickFreq, bands[i].Low) << t.Number;
                EXPECT_LT(bands[i].ClickFreq, bands[i].High) << t.Number;
                if (i > 0) {
                    EXPECT_EQ(bands[i].Low, bands[i - 1].High) << t.Number;
                }
                // Limits are turned into sixteenths of a MHz, the unit BandIndexFor takes. last is
                // one sixteenth below High, the top of a half-open band; a High of 158.0625 gives
                // 2529, so last is 2528.
                const auto first = static_cast<std::uint32_t>(bands[i].Low * 16);
                const auto last = static_cast<std::uint32_t>(bands[i].High * 16) - 1;
                EXPECT_EQ(BandIndexFor(p, first), i) << t.Number << " band " << i + 1;
                EXPECT_EQ(BandIndexFor(p, last), i) << t.Number << " band " << i + 1;
            }
        }
    }
}

// The core on an FM1216ME MK3 with its TDA9887 at 0x86.
class TypedCoreTest : public ::testing::Test {
protected:
    // Each TypedCoreTest must call this before anything else. It sets which addresses answer
    // (tuner and demodulator by default) and makes the fake PLL answer as the type. It hands type
    // and standard to the core before FindTuner, and collects reporter text in said.
    void Start(int type, TvStandard standard, std::set<std::uint8_t> answering = {0xC0, 0x86}) {
        bus.answering = std::move(answering);
        bus.pll.SpeakAs(TunerTypeNumbered(type), standard);
        core.UseTunerType(TunerTypeNumbered(type), standard);
        core.SetReporter([this](Severity, const std::string& text) { said.push_back(text); });
        // The view is given the fixture's fake clock.
        view.clock = &clock;
        ASSERT_TRUE(core.FindTuner());
        core.StartUp();
    }
    const TuningState& S() const { return core.State(); }
    std::vector<std::pair<std::uint8_t, Bytes>> Writes() const { return bus.Writes(); }

    FakeBus bus;
    testing::FakeClock clock;
    RecordingView view;
    RecordingDialogs dialogs;
    // The core is declared after bus, view, dialogs and clock because members are built in
    // declaration order, and the core takes them, including clock.Source(), at construction.
    TuningCore core{bus, view, dialogs, clock.Source()};
    std::vector<std::string> said;
};

// Writes pairs each address with its bytes. The demodulator is probed and set before the tuner's
// first tune, and that tune goes to band 2's lower limit.
TEST_F(TypedCoreTest, StartsInBand2OfTheTypesBandsWithItsDemodulatorSet) {
    Start(38, TvStandard::BG);
    EXPECT_EQ(Writes(), (std::vector<std::pair<std::uint8_t, Bytes>>{
                            {0xC0, {0x00}},                    // the tuner's probe
                            {0x86, {0x00}},                    // the TDA9887's
                            {0x86, {0x00, 0x14, 0x6E, 0x49}},  // B/G, the mid band's take-over point
                            {0xC0, {0x0C, 0x50, 0x8E, 0x02}},  // 158.0625 MHz: 2529 + 623
                        }));
    EXPECT_EQ(S().Band, 2);
    EXPECT_EQ(S().LastFreq, 158.0625);
    EXPECT_EQ(view.lowCaption, "158.0625 MHz");
    EXPECT_EQ(view.highCaption, "442.0625 MHz");
    EXPECT_EQ(S().Lowest(), 44);
    EXPECT_EQ(S().Highest(), 958);
    EXPECT_EQ(view.channelLines.size(), 133u) << "Europe's channels for B/G";
    EXPECT_EQ(view.bandButtons, (std::array<BandButtonText, 3>{{{"\u2264 158", "44\u2013158 MHz"},
                                                                {"\u2264 442", "158.0625\u2013442 MHz"},
                                                                {"> 442", "442.0625\u2013958 MHz"}}}));
    EXPECT_EQ(S().TuningStep, 0.0625);
    EXPECT_TRUE(said.empty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// This type sends two extra tuner messages at start-up, right after the probes.
TEST_F(TypedCoreTest, AHybridTypesStartUpBytesAtStartUpOnly) {
    Start(63, TvStandard::BG);  // the FMD1216ME MK3
    const auto writes = Writes();
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ(writes[2], (std::pair<std::uint8_t, Bytes>{0xC0, {0x0B, 0xDC, 0x9C, 0x60}}));
    EXPECT_EQ(writes[3], (std::pair<std::uint8_t, Bytes>{0xC0, {0x0B, 0xDC, 0x86, 0x54}}));
    // A process that only finds the tuner where an earlier one left it sends
    // them not.
    bus.Clear();
    ASSERT_TRUE(core.FindTuner());
    // AssumeTuned records a tune left by an earlier process without sending anything, so only the
    // two probes appear.
    core.AssumeTuned(175.25, 175.25);
    EXPECT_EQ(Writes(), (std::vector<std::pair<std::uint8_t, Bytes>>{{0xC0, {0x00}}, {0x86, {0x00}}}));
}

// 175.3 rounds to the nearest sixteenth, 175.3125. The expected list then shows the byte order
// following direction, and a band change writing the demodulator before the tuner.
TEST_F(TypedCoreTest, TunesOnTheKernelsGridInItsByteOrder) {
    Start(38, TvStandard::BG);
    bus.Clear();
    core.TuneTo(175.3);  // the nearest step: 175.3125 MHz
    EXPECT_EQ(view.curFreq, "175.3125 MHz");
    EXPECT_EQ(S().LastFreq, 175.3125);
    core.TuneTo(170);  // down: control and band first
    core.PressBandButton(1);  // the low band, from its bottom: its own take-over point
    core.PressBandButton(3);  // the high band: the low band's bytes again
    EXPECT_EQ(Writes(), (std::vector<std::pair<std::uint8_t, Bytes>>{
                            {0xC0, {0x0D, 0x64, 0x8E, 0x02}},
                            {0xC0, {0x8E, 0x02, 0x0D, 0x0F}},
                            {0x86, {0x00, 0x14, 0x70, 0x49}},
                            {0xC0, {0x8E, 0x01, 0x05, 0x2F}},  // 44 MHz: 704 + 623
                            {0xC0, {0x1E, 0x10, 0x8E, 0x04}},  // 442.0625 MHz: 7073 + 623
                        }));
}

// For a typed tuner, precision never changes the step or ratio index. Fast tuning and PLL disable
// send nothing, and the next tune's bytes carry no trace of them.
TEST_F(TypedCoreTest, OnlyTheKernelsStepAndNoneOfTheFi1216sBits) {
    Start(38, TvStandard::BG);
    for (int precision : {0, 1, -1}) {
        core.SetPrecision(precision);
        EXPECT_EQ(S().TuningStep, 0.0625) << precision;
        EXPECT_EQ(S().RatioIndex, kDefaultPrecision) << precision;
    }
    bus.Clear();
    core.SetFastTuning(true);
    core.SetPllDisabled(true);
    EXPECT_TRUE(Writes().empty()) << "no nudge: the message has no PLL switch";
    core.TuneTo(175.25);
    EXPECT_EQ(Writes(), (std::vector<std::pair<std::uint8_t, Bytes>>{{0xC0, {0x0D, 0x63, 0x8E, 0x02}}}));
}

// Changing standard swaps the channel list and retunes. The demodulator message comes first and
// the last tuner message returns to 175.25.
TEST_F(TypedCoreTest, AnotherStandardRetunesWithItsIfDemodulatorAndChannels) {
    Start(38, TvStandard::BG);
    core.TuneTo(175.25);
    bus.Clear();
    core.SetStandard(TvStandard::M);
    EXPECT_EQ(core.Standard(), TvStandard::M);
    EXPECT_EQ(view.channelLines.size(), 208u) << "the US broadcast and cable channels";

    const auto writes = Writes();
    ASSERT_FALSE(writes.empty());
    // The band's bottom first, as every band change, then the carrier again
    // with the new IF: 2804 + 732.
    EXPECT_EQ(writes.front(), (std::pair<std::uint8_t, Bytes>{0x86, {0x00, 0x14, 0x2E, 0x44}}));  // NTSC-M, TOP -2
    EXPECT_EQ(writes.back(), (std::pair<std::uint8_t, Bytes>{0xC0, {0x0D, 0xD0, 0x8E, 0x02}}));
    EXPECT_EQ(S().LastFreq, 175.25);
}

// The band buttons' captions are rebuilt from the new standard's limits when it changes.
TEST_F(TypedCoreTest, TheBandButtonsFollowTheStandardsLimits) {
    Start(66, TvStandard::BG);  // two sets of parameters, PAL's and NTSC's
    ASSERT_TRUE(view.bandButtons);
    EXPECT_EQ((*view.bandButtons)[1].Caption, "\u2264 425");
    core.SetStandard(TvStandard::M);
    EXPECT_EQ(view.bandButtons, (std::array<BandButtonText, 3>{{{"\u2264 137.25", "44\u2013137.25 MHz"},
                                                                {"\u2264 373.25", "137.3125\u2013373.25 MHz"},
                                                                {"> 373.25", "373.3125\u2013958 MHz"}}}));
}

// The radio tunes the same tuner: its own bytes and its TDA9887's for FM,
// and television afterwards sets the demodulator for itself again and
// orders its bytes by the radio's last divider, as the kernel's one last_div.
TEST_F(TypedCoreTest, TheRadioSharesTheTunerAndTelevisionComesBackWhole) {
    // The radio shares the core's bus, and RadioSide gives it the core's last divider, so its
    // first tune orders bytes against television's 175.25.
    Start(38, TvStandard::BG);
    core.TuneTo(175.25);
    bus.Clear();
    I2cRadio radio(bus, core.RadioSide());
    std::string why;
    ASSERT_TRUE(radio.Tune(100.0, why)) << why;
    ASSERT_TRUE(radio.Tune(99.0, why)) << why;  // down: control and band first
    EXPECT_EQ(Writes(), (std::vector<std::pair<std::uint8_t, Bytes>>{
                            {0x86, {0x00, 0x4C, 0x90, 0x3D}},  // FM stereo, port 2 active
                            {0xC0, {0x88, 0x19, 0x08, 0xA6}},  // 100 MHz below 175.25's divider
                            {0xC0, {0x88, 0x19, 0x98, 0x20}},
                            {0xC0, {0x88, 0x19, 0x08, 0x92}},  // 99 MHz: 2194
                            {0xC0, {0x88, 0x19, 0x98, 0x20}},
                        }));
    const struct {
        std::uint8_t status;
        int percent;
        bool stereo;
    } reads[] = {{0x04, 57, true}, {0x07, 100, false}, {0x00, 0, false}, {0x43, 43, false}};
    for (const auto& r : reads) {
        bus.status = [&](double) { return r.status; };
        const auto signal = radio.Read(why);
        ASSERT_TRUE(signal) << why;
        EXPECT_EQ(signal->Percent, r.percent) << int(r.status);
        EXPECT_EQ(signal->Stereo, r.stereo) << int(r.status);
    }
    bus.Clear();
    // After the radio, RetuneTelevision sets the demodulator for television again before sending
    // the tuner's bytes.
    core.RetuneTelevision();
    const auto writes = Writes();
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes.front(), (std::pair<std::uint8_t, Bytes>{0x86, {0x00, 0x14, 0x6E, 0x49}}));
    // Up from the radio's divider, 2194: divider first.
    EXPECT_EQ(writes.back(), (std::pair<std::uint8_t, Bytes>{0xC0, {0x0D, 0x63, 0x8E, 0x02}}));
    // A failed write is said with the address, and the divider is kept.
    bus.answering = {0x86};
    EXPECT_FALSE(radio.Tune(100.0, why));
    EXPECT_EQ(why, "error writing 4 bytes to port 0xC0");
}

// AssumeTuned sets the last frequency as if the tune had been sent. The move down to 170 therefore
// uses the same byte order a real earlier tune to 175.25 would give.
TEST_F(TypedCoreTest, ATunerLeftByAnEarlierProcessKeepsItsByteOrder) {
    Start(38, TvStandard::BG);
    core.AssumeTuned(175.25, 175.25);
    bus.Clear();
    core.TuneTo(170);
    EXPECT_EQ(Writes(), (std::vector<std::pair<std::uint8_t, Bytes>>{{0xC0, {0x8E, 0x02, 0x0D, 0x0F}}}));
}

// Only the tuner answers. The missing demodulator is reported once through the reporter, not a
// dialog, even though start-up, the tune and the band change all reach it, and the tune still ends
// at band 1's bottom, 44.
TEST_F(TypedCoreTest, WithoutItsDemodulatorItSaysSoOnceAndStillTunes) {
    Start(38, TvStandard::BG, {0xC0});
    core.TuneTo(175.25);
    core.PressBandButton(1);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("no TDA9887 answered at 0x86 or 0x96"), std::string::npos);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(S().LastFreq, 44);
}

// The station model reports a status near its single carrier. SearchUp from 165 must stop without
// being halted, within 0.03 MHz of 175.25, locked, and on a whole sixteenth of a MHz.
TEST_F(TypedCoreTest, ASearchSettlesOnACarrierAtTheKernelsStep) {
    Start(43, TvStandard::M, {0xC0, 0x86});  // the FM1236 MK3, NTSC
    sim::StationModel model;
    model.Carriers = {175.25};  // US channel 7
    bus.status = [&model](double tuned) { return model.StatusByte(tuned, true, false); };
    core.TuneTo(165);
    core.SearchUp();
    EXPECT_FALSE(core.LastSearchStopped());
    EXPECT_NEAR(S().LastFreq, 175.25, 0.03);
    EXPECT_TRUE(IsLocked(S().Status));
    // A frequency on the grid times 16 is a whole number, so it equals its own rounding.
    EXPECT_EQ(S().LastFreq * 16, std::round(S().LastFreq * 16)) << "on the kernel's grid";
    // The view's selected channel line must begin with that carrier's channel and frequency.
    EXPECT_EQ(view.channelLines[static_cast<std::size_t>(view.channel)].substr(0, 10), "7 - 175.25");
}

}  // namespace
}  // namespace rastel
