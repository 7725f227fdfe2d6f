#include <gtest/gtest.h>

#include "common/format_freq.h"
#include "common/json_string.h"
#include "common/sys.h"
#include "exact_decimal.h"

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
        // The double's own value decides, not its shortest text: these two lie
        // just below a half and round down.
        {(170 - 48.25) * (2 / 10000.0) + 48.25, "48.2743"},  // band 1, two arrow clicks
        {(855.25 - 450) * (38 / 10000.0) + 450, "451.5399"},  // band 3, position 38
        {1.00005, "1.0001"},  // the double lies just above the half
        {1e300, "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864"
                "0437044438328838781769425232353604305756447921847867069828483872009265758037378302337947880900593689"
                "53234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFreq(c.mhz), testing::ReferenceFormatFreq(c.mhz)) << c.mhz << ": the reference itself";
        EXPECT_EQ(FormatFreq(c.mhz), c.text) << c.mhz;
    }
}

TEST(ByteToHex, TwoUpperCaseDigits) {
    EXPECT_EQ(ByteToHex(0xC0), "C0");
    EXPECT_EQ(ByteToHex(0x00), "00");
    EXPECT_EQ(ByteToHex(0x0A), "0A");
    EXPECT_EQ(ByteToHex(0xFF), "FF");
}

}  // namespace
}  // namespace rastel

namespace rastel {
namespace {

// Every string the rooms without Qt write as JSON, through jq-readable forms.
TEST(JsonString, ControlCharactersEscapedAndNothingButUtf8Written) {
    const struct {
        const char* name;
        std::string text, json;
    } cases[] = {
        {"plain", "E5", "\"E5\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"the short escapes", "\n\r\t", "\"\\n\\r\\t\""},
        {"other control characters", std::string("\x01\x1f\0x", 4), "\"\\u0001\\u001f\\u0000x\""},
        {"UTF-8 passes", "Kanál ž €", "\"Kanál ž €\""},
        {"a four-byte character passes", "\xF0\x9F\x93\xBA", "\"\xF0\x9F\x93\xBA\""},
        {"Latin-2 bytes are no UTF-8", "Kan\xE1l", "\"Kan\\ufffdl\""},
        {"a cut sequence", "\xE2\x82", "\"\\ufffd\\ufffd\""},
        {"an overlong slash", "\xC0\xAF", "\"\\ufffd\\ufffd\""},
        {"a surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.name;
}

}  // namespace
}  // namespace rastel
