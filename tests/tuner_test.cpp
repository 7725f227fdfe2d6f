#include "tuner/tuner.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace rastel {
namespace {

using testing::FakeBus;
using testing::RecordingDialogs;
using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::optional<std::array<std::uint8_t, 4>>& m) {
    return m ? Bytes(m->begin(), m->end()) : Bytes{};
}

TEST(DividerFor, RoundsInExtendedPrecisionThenTruncates) {
    struct Case {
        double mhz, steps;
        std::uint16_t n;
    } cases[] = {
        {170, 16, 3342},    {48.25, 16, 1394},  {471.25, 16, 8162}, {855.25, 16, 14306},
        {175.25, 20, 4283}, {175.25, 32, 6852}, {175.25, 16, 3426},
        {64.1, 16, 1647},  // double arithmetic would give 1648
    };
    for (const Case& c : cases) EXPECT_EQ(DividerFor(c.mhz, c.steps), c.n) << c.mhz << " MHz at " << c.steps;
}

TEST(DividerFor, KeepsFifteenBitsAndSurvivesNonsense) {
    EXPECT_EQ(DividerFor(2100, 16), 34222 & 0x7FFF);
    EXPECT_EQ(DividerFor(std::numeric_limits<double>::quiet_NaN(), 16), 0);
    EXPECT_EQ(DividerFor(1e300, 16), 0);
}

TEST(ProgrammingMessage, OrdersBytesByDirection) {
    const TuneSettings standard{16, false, false, 2, 2};
    struct Case {
        const char* name;
        double mhz, last;
        TuneSettings s;
        Bytes bytes;
    } cases[] = {
        {"170 after a band change", 170, -1, standard, {0x0D, 0x0E, 0x8E, 0x91}},
        {"48.25 in band 1", 48.25, -1, {16, false, false, 2, 1}, {0x05, 0x72, 0x8E, 0xA1}},
        {"471.25 in band 3 from 450", 471.25, 450, {16, false, false, 2, 3}, {0x1F, 0xE2, 0x8E, 0x03}},
        {"855.25 in band 3 from 600", 855.25, 600, {16, false, false, 2, 3}, {0x37, 0xE2, 0x8E, 0x03}},
        {"up to 175.25: divider first", 175.25, 170, standard, {0x0D, 0x62, 0x8E, 0x91}},
        {"down to 170: control first", 170, 175.25, standard, {0x8E, 0x91, 0x0D, 0x0E}},
        {"50 kHz with fast tuning", 175.25, 170, {20, true, false, 0, 2}, {0x10, 0xBB, 0xCC, 0x91}},
        {"31.25 kHz with PLL disabled", 175.25, 170, {32, false, true, 1, 2}, {0x1A, 0xC4, 0x8B, 0x91}},
        {"no ratio selected is 62.5 kHz", 175.25, 170, {16, false, false, -1, 2}, {0x0D, 0x62, 0x8E, 0x91}},
        {"band 0 switches like band 3", 175.25, 170, {16, false, false, 2, 0}, {0x0D, 0x62, 0x8E, 0x03}},
        {"same frequency: nothing", 170, 170, standard, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ToBytes(ProgrammingMessage(c.mhz, c.last, c.s)), c.bytes) << c.name;
}

TEST(Tuner, ProbesInItsOwnOrderAndStopsAtTheFirstAnswer) {
    FakeBus bus;
    RecordingDialogs dialogs;
    bus.answering = {0xC2};
    Tuner tuner(bus, dialogs);
    EXPECT_EQ(tuner.Probe(), 0xC2);
    EXPECT_EQ(tuner.DevicePort, 0xC2);
    ASSERT_EQ(bus.transfers.size(), 4u);
    const std::uint8_t expected[] = {0xC0, 0xC6, 0xC4, 0xC2};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bus.transfers[i].address, expected[i]);
        EXPECT_EQ(bus.transfers[i].data, Bytes{0x00});
    }

    bus.answering = {0xC6, 0xC2};
    bus.Clear();
    EXPECT_EQ(tuner.Probe(), 0xC6);
    EXPECT_EQ(bus.transfers.size(), 2u);

    bus.answering = {};
    bus.Clear();
    EXPECT_EQ(tuner.Probe(), std::nullopt);
    EXPECT_EQ(bus.transfers.size(), 4u);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST(Tuner, ReportsFailedTransfersWithThePortInHex) {
    FakeBus bus;
    RecordingDialogs dialogs;
    Tuner tuner(bus, dialogs);
    tuner.DevicePort = 0xC4;  // the bus answers only at 0xC0: everything fails
    EXPECT_TRUE(tuner.SendProgramming(175.25, 170, {})) << "failed";
    EXPECT_EQ(tuner.ReadStatusByte(), std::nullopt);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0], (testing::Box{"error", "error writing 4 bytes to port 0xC4", "Error"}));
    EXPECT_EQ(dialogs.boxes[1], (testing::Box{"error", "error reading 1 byte from port 0xC5", "Error"}));
    ASSERT_EQ(bus.transfers.size(), 2u);
    EXPECT_EQ(bus.transfers[1].address, 0xC5);
    EXPECT_EQ(bus.transfers[1].readCount, 1);
    EXPECT_TRUE(bus.transfers[1].data.empty());
}

}  // namespace
}  // namespace rastel
