/*
 * Checks the channel table that BuildChannelTable fills into a TuningState, the lookups on it, and
 * how a core fixture's channel list reacts to picks and tunes. The table runs from index 1 to
 * ChannelCount, ordered by carrier, with equal carriers left in the order they were added.
 * ChannelListLines turns the table into display lines whose index 0 is an empty line, so a list
 * line and a table index are the same number. ChannelListTest drives core.PickChannel and
 * core.TuneTo, then reads the RecordingView's channel and channelSelections and the FakeBus's
 * messages.
 */
#include "tuning/channel_table.h"

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "tuning/tuning_core.h"

namespace rastel {
namespace {

using testing::FakeBus;
using testing::RecordingDialogs;
using testing::RecordingView;

TEST(ChannelTable, HasTheEuropeanChannelsSortedByCarrier) {
    TuningState s;
    BuildChannelTable(s);
    // 132 is also the Europe plan's count in the plans test below, so BuildChannelTable without a
    // plan gives the same table as ChannelPlan::Europe.
    ASSERT_EQ(s.ChannelCount, 132);
    const auto lines = ChannelListLines(s);
    const std::vector<std::string> head = {"",           "E2 - 48.25", "R1 - 49.75",   "E3 - 55.25",   "R2 - 59.25",
                                           "E4 - 62.25", "S01 - 69.25", "S02 - 76.25", "R3 - 77.25",   "S03 - 83.25",
                                           "R4 - 85.25", "R5 - 93.25",  "SR1 - 111.25", "SE2 - 112.25"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);
    EXPECT_EQ(lines[131], "68 - 847.25");
    EXPECT_EQ(lines[132], "69 - 855.25");
    // The loop stops one short of ChannelCount because it compares entry i with entry i+1; LE lets
    // equal carriers pass.
    for (int i = 1; i < s.ChannelCount; ++i) EXPECT_LE(s.Channels[i].Freq, s.Channels[i + 1].Freq);
    // The 20-character cap is the same cut that AddChannels makes in its own test below.
    for (int i = 1; i <= s.ChannelCount; ++i) EXPECT_LE(s.Channels[i].Name.size(), 20u);
}

TEST(ChannelTable, EqualCarriersKeepTheOrderTheyWereAddedIn) {
    TuningState s;
    BuildChannelTable(s);
    const auto lines = ChannelListLines(s);
    // In each pair both names share one carrier, and the first is the one added first. Requiring
    // the second to come directly after the first shows that sorting keeps ties in the order they
    // were added.
    const std::pair<const char*, const char*> ties[] = {{"SE3 - 119.25", "SR2 - 119.25"},
                                                        {"E5 - 175.25", "R6 - 175.25"},
                                                        {"SE11 - 231.25", "SR11 - 231.25"},
                                                        {"SE19 - 287.25", "SR18 - 287.25"}};
    for (const auto& [first, second] : ties) {
        const auto a = std::find(lines.begin(), lines.end(), first);
        ASSERT_NE(a, lines.end()) << first;
        EXPECT_EQ(*(a + 1), second);
    }
}

// The picture window's channel keys: the next carrier more than 0.5 MHz
// away, the first of two on one carrier, nothing beyond either end.
TEST(ChannelTable, NextChannelLineGoesAsATelevisionsChannelKeys) {
    TuningState s;
    BuildChannelTable(s);
    const struct {
        double mhz;
        int direction;
        // A nullptr line expects NextChannelLine to return 0, the same index as the list's empty
        // line.
        const char* line;  // nullptr: none
    } cases[] = {
        {170, +1, "E5 - 175.25"},        {175.25, +1, "E6 - 182.25"},   {175.75, +1, "E6 - 182.25"},
        {174.7, +1, "E5 - 175.25"},      {182.25, -1, "E5 - 175.25"},   {175.3125, -1, "SE10 - 168.25"},
        {175.8, -1, "E5 - 175.25"},      {855.25, +1, nullptr},         {855.0, -1, "68 - 847.25"},
        {48.25, -1, nullptr},            {40, +1, "E2 - 48.25"},        {174.75, +1, "E6 - 182.25"},
    };
    // Worked cases: going up from 175.75, E5 at 175.25 is exactly 0.5 below, not more than 0.5
    // away, so E6 is next. Going up from 174.7, E5 is 0.55 away and is chosen. Going down from
    // 175.3125, both E5 and R6 lie within 0.5, so SE10 at 168.25 is next.
    for (const auto& c : cases) {
        const int line = NextChannelLine(s, c.mhz, c.direction);
        if (!c.line) {
            EXPECT_EQ(line, 0) << c.mhz << " " << c.direction;
        } else {
            ASSERT_GT(line, 0) << c.mhz << " " << c.direction;
            EXPECT_EQ(s.Channels[line].Name, c.line) << c.mhz << " " << c.direction;
        }
    }
}

TEST(ChannelTable, AddChannelsDropsTheStarAndCutsLongNames) {
    TuningState s;
    // The star is dropped from the prefix. Arguments 302 to 310 in steps of 8 give two entries
    // numbered from 21, whose names show 303.25 and 311.25.
    AddChannels(s, "*S", 21, 302, 310, 8);
    // "VeryLongPrefixHere" is 18 characters, and with the number 200 the name would be 21. The
    // 20-character cut keeps "VeryLongPrefixHere20", so the " - carrier" part is lost entirely.
    AddChannels(s, "VeryLongPrefixHere", 200, 100, 100, 1);
    ASSERT_EQ(s.ChannelCount, 3);
    EXPECT_EQ(s.Channels[1].Name, "S21 - 303.25");
    EXPECT_EQ(s.Channels[2].Name, "S22 - 311.25");
    EXPECT_EQ(s.Channels[3].Name, "VeryLongPrefixHere20");

    TuningState full;
    // Adding 400 entries to an empty state stops the count at 300.
    for (int i = 0; i < 400; ++i) AddChannels(full, "X", 1, 100, 100, 1);
    EXPECT_EQ(full.ChannelCount, 300);  // the table's size, never beyond
}

TEST(ChannelTable, EachStandardsPlanWithTheChannelsOfItsCountries) {
    const struct {
        ChannelPlan plan;
        int count;
        std::vector<std::string> some;  // lines it must have
        std::string first, last;
    } cases[] = {
        {ChannelPlan::Europe, 132, {"E5 - 175.25", "21 - 471.25"}, "E2 - 48.25", "69 - 855.25"},
        {ChannelPlan::America, 207,
         {"2 - 55.25", "C2 - 55.25", "6 - 83.25", "C1 - 73.25", "C95 - 91.25", "C99 - 115.25", "C14 - 121.25",
          "C22 - 169.25", "7 - 175.25", "13 - 211.25", "C23 - 217.25", "C94 - 643.25", "C100 - 649.25",
          "C125 - 799.25", "14 - 471.25", "69 - 801.25", "83 - 885.25"},
         "2 - 55.25", "83 - 885.25"},
        {ChannelPlan::Japan, 62,
         {"1 - 91.25", "3 - 103.25", "4 - 171.25", "7 - 189.25", "8 - 193.25", "12 - 217.25", "13 - 471.25"},
         "1 - 91.25", "62 - 765.25"},
        {ChannelPlan::France, 94,
         {"K01 - 47.75", "K03 - 60.5", "K04 - 63.75", "K05 - 176", "K10 - 216", "KB - 116.75", "KE - 159.75",
          "KF - 164.75", "KG - 176.75", "KQ - 296.75", "H01 - 303.25", "H19 - 447.25", "21 - 471.25"},
         "K01 - 47.75", "69 - 855.25"},
    };
    // Every plan must meet the count, the listed lines, its first and last line, and the same
    // carrier order and name-length rules as the Europe table.
    for (const auto& c : cases) {
        TuningState s;
        BuildChannelTable(s, c.plan);
        EXPECT_EQ(s.ChannelCount, c.count) << static_cast<int>(c.plan);
        const auto lines = ChannelListLines(s);
        for (const std::string& line : c.some) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        }
        // lines[1] is the first real channel, because lines[0] is the empty line, and lines.back()
        // sits at index ChannelCount.
        EXPECT_EQ(lines[1], c.first);
        EXPECT_EQ(lines.back(), c.last);
        for (int i = 1; i < s.ChannelCount; ++i) EXPECT_LE(s.Channels[i].Freq, s.Channels[i + 1].Freq);
        for (int i = 1; i <= s.ChannelCount; ++i) EXPECT_LE(s.Channels[i].Name.size(), 20u);
    }
    // Equal carriers keep the order added: the broadcast channel before the cable one.
    TuningState us;
    BuildChannelTable(us, ChannelPlan::America);
    const auto lines = ChannelListLines(us);
    const auto seven = std::find(lines.begin(), lines.end(), "7 - 175.25");
    ASSERT_NE(seven, lines.end());
    EXPECT_EQ(*(seven + 1), "C7 - 175.25");
    // "c125" finds C125, so the name lookup ignores case. C125 at 799.25 sorts just below
    // broadcast 69 at 801.25, so the 15 channels 69 to 83 lie above it, which gives ChannelCount -
    // 15.
    EXPECT_EQ(ChannelLineByName(us, "c125"), us.ChannelCount - 15) << "below broadcast 69 to 83";

    const std::pair<TvStandard, ChannelPlan> plans[] = {
        {TvStandard::BG, ChannelPlan::Europe}, {TvStandard::DK, ChannelPlan::Europe},
        {TvStandard::I, ChannelPlan::Europe},  {TvStandard::L, ChannelPlan::France},
        {TvStandard::Lprime, ChannelPlan::France}, {TvStandard::M, ChannelPlan::America},
        {TvStandard::N, ChannelPlan::America}, {TvStandard::NtscJ, ChannelPlan::Japan},
    };
    for (const auto& [standard, plan] : plans) EXPECT_EQ(ChannelPlanFor(standard), plan) << TvStandardName(standard);
}

class ChannelListTest : public testing::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // The bus is cleared after the base SetUp, so the messages a test counts come only from
        // its own calls.
        bus.Clear();
    }

    int Line(const std::string& name) const {
        const auto& l = view.channelLines;
        // A name not in the list yields channelLines.size(), an index that no real line has. The
        // name "" yields 0, the empty line.
        return static_cast<int>(std::find(l.begin(), l.end(), name) - l.begin());
    }

    // What the list shows: the user's pick, unless a tune selected another.
    int Pick(const std::string& name) {
        const int line = Line(name);
        // view.channel is set before PickChannel, as a list would do on a click. channelSelections
        // is emptied so that afterwards it holds only selections the core made in reply.
        view.channel = line;
        view.channelSelections.clear();
        core.PickChannel(line);
        return line;
    }
};

TEST_F(ChannelListTest, PickingTheSecondOfTwoChannelsOnOneCarrierKeepsIt) {
    const int r6 = Pick("R6 - 175.25");
    EXPECT_EQ(core.State().LastFreq, 175.25);
    EXPECT_EQ(view.channel, r6);
    EXPECT_FALSE(core.State().ChannelPicked);

    // Tuning to 170 first makes the return to 175.25 a real change. Reached by a tune, the carrier
    // selects the first of the two channels on it, E5.
    core.TuneTo(170);
    core.TuneTo(175.25);  // by any other means: the first of the two
    EXPECT_EQ(view.channel, Line("E5 - 175.25"));

    // From band 1, picking R6 moves to band 2. The band change selects again by carrier, so E5
    // replaces the user's R6.
    core.PressBandButton(1);
    Pick("R6 - 175.25");  // from another band the band change re-selects
    EXPECT_EQ(core.State().Band, 2);
    EXPECT_EQ(view.channel, Line("E5 - 175.25"));
}

// Worked cases: 175.3 is 0.05 MHz from E5, so E5 is shown. 175.5 is 0.25 MHz from it, so nothing
// is shown, which is Line("") = 0. 471.25 matches channel 21 exactly.
TEST_F(ChannelListTest, TunesShowTheChannelWithin100kHz) {
    const struct {
        double mhz;
        const char* line;
    } cases[] = {{175.25, "E5 - 175.25"}, {175.3, "E5 - 175.25"}, {175.5, ""}, {471.25, "21 - 471.25"}};
    for (const auto& c : cases) {
        core.TuneTo(c.mhz);
        EXPECT_EQ(view.channel, Line(c.line)) << c.mhz;
    }
}

TEST_F(ChannelListTest, PickingAChannelInAnotherBandGoesThroughTheBandsLowerLimit) {
    Pick("21 - 471.25");
    const auto m = bus.Messages();
    // Channel 21 is in another band, so two writes go out, one for the band's lower limit and then
    // one for the carrier. Both byte sequences are compared whole.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], (std::vector<std::uint8_t>{0x1E, 0x8E, 0x8E, 0x03}));  // 450
    EXPECT_EQ(m[1], (std::vector<std::uint8_t>{0x1F, 0xE2, 0x8E, 0x03}));  // 471.25
    EXPECT_EQ(view.channel, Line("21 - 471.25"));
}

TEST_F(ChannelListTest, Channel69OutsideBand3IsClampedAndStaysShown) {
    // In bands 1 and 2, 855.25 lies above HighFreq, so LastFreq is clamped to HighFreq. Even so,
    // no selection is made and channel 69 stays shown; only band 3 reaches 855.25 itself.
    for (int band : {1, 2}) {
        core.PressBandButton(band);
        const int line = Pick("69 - 855.25");
        EXPECT_EQ(core.State().LastFreq, core.State().HighFreq);
        EXPECT_TRUE(view.channelSelections.empty());
        EXPECT_EQ(view.channel, line);
    }
    core.PressBandButton(3);
    Pick("69 - 855.25");
    EXPECT_EQ(core.State().LastFreq, 855.25);
}

TEST_F(ChannelListTest, EmptyLineAndOurOwnSelectionsDoNotTune) {
    core.PickChannel(0);
    core.PickChannel(5000);  // no such line
    EXPECT_TRUE(bus.transfers.empty());

    // A list that reports the selection a tune gives it, as Qt's does: that
    // report is the program's own, and tunes nothing more.
    view.onChannel = [this](int line) { core.PickChannel(line); };
    // 175.3 selects E5, and the view passes that selection back into PickChannel. A single bus
    // message and a LastFreq of 175.3 rather than 175.25 show that the echo did not retune.
    core.TuneTo(175.3);
    EXPECT_EQ(view.channel, Line("E5 - 175.25"));
    EXPECT_EQ(bus.Messages().size(), 1u);
    EXPECT_EQ(core.State().LastFreq, 175.3);
    EXPECT_FALSE(core.State().ChannelPicked);
}

}  // namespace
}  // namespace rastel
