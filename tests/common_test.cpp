#include <gtest/gtest.h>

#include "common/format_freq.h"
#include "common/sys.h"

namespace rastel {
namespace {

TEST(FormatFreq, FourDecimalsHalfAwayFromZeroThenTrimmed) {
    const struct {
        double mhz;
        const char* text;
    } cases[] = {
        {48.25, "48.25"},     {170, "170"},         {855.25, "855.25"},     {0.0625, "0.0625"},
        {48.28125, "48.2813"}, {48.3125, "48.3125"}, {169.9375, "169.9375"}, {855.24, "855.24"},
        {170.01, "170.01"},   {0, "0"},             {0.00005, "0.0001"},    {0.00004, "0"},
        {99.99996, "100"},    {-48.28125, "-48.2813"}, {1234567890123.5, "1234567890123.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFreq(c.mhz), c.text) << c.mhz;
}

TEST(ByteToHex, TwoUpperCaseDigits) {
    EXPECT_EQ(ByteToHex(0xC0), "C0");
    EXPECT_EQ(ByteToHex(0x00), "00");
    EXPECT_EQ(ByteToHex(0x0A), "0A");
    EXPECT_EQ(ByteToHex(0xFF), "FF");
}

}  // namespace
}  // namespace rastel
