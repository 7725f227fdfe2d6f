/*
 * Tests the tuner layer against a fake bus and a dialog recorder. The free helpers DividerFor,
 * ProgrammingMessage, TelevisionWrites, StartupWrites and Tda9887For are checked against tables of
 * expected bytes, and Tuner is checked by the transfers it leaves on FakeBus. A Tuner is built on
 * a bus and a dialog sink. Probe finds and stores the device port, then UseType and SetStandard
 * choose the bytes that SendTelevision writes. Failed tuner transfers show a dialog box, while a
 * missing or failing demodulator is reported once through the SetReporter callback. The Send
 * methods return true on failure and false on success.
 */
#include "tuner/tuner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fakes.h"
#include "tuner/tuner_types.h"

namespace rastel {
namespace {

using testing::FakeBus;
using testing::RecordingDialogs;
using Bytes = std::vector<std::uint8_t>;

// Turns ProgrammingMessage's optional four bytes into a vector, with an empty optional becoming an
// empty vector, so a "nothing to send" row can be written as {}.
Bytes ToBytes(const std::optional<std::array<std::uint8_t, 4>>& m) {
    return m ? Bytes(m->begin(), m->end()) : Bytes{};
}

// The same 175.25 MHz at 16, 20 and 32 steps gives 3426, 4283 and 6852, so the divider scales with
// the step count. The 64.1 MHz row pins the extended-precision rounding: plain double arithmetic
// lands on 1648 instead of 1647, so a rewrite that drops the wider type fails here.
TEST(DividerFor, RoundsInExtendedPrecisionThenTruncates) {
    struct Case {
        double mhz, steps;
        std::uint16_t n;
    } cases[] = {
        {170, 16, 3342},    {48.25, 16, 1394},  {471.25, 16, 8162}, {855.25, 16, 14306},
        {175.25, 20, 4283}, {175.25, 32, 6852}, {175.25, 16, 3426},
        {64.1, 16, 1647},  // double arithmetic would give 1648
    };
    // Streams the frequency and step count so a failing row can be told apart from the others.
    for (const Case& c : cases) EXPECT_EQ(DividerFor(c.mhz, c.steps), c.n) << c.mhz << " MHz at " << c.steps;
}

// Only 15 bits of the divider survive. 2100 MHz at 16 steps gives 34222, which does not fit, so
// the expected value is 34222 & 0x7FFF = 1454. NaN and an out-of-range 1e300 must both yield 0
// instead of an undefined conversion.
TEST(DividerFor, KeepsFifteenBitsAndSurvivesNonsense) {
    EXPECT_EQ(DividerFor(2100, 16), 34222 & 0x7FFF);
    EXPECT_EQ(DividerFor(std::numeric_limits<double>::quiet_NaN(), 16), 0);
    EXPECT_EQ(DividerFor(1e300, 16), 0);
}

// The bytes are divider high, divider low, control, band, in that order when the frequency rises
// or no last frequency is known (-1). When it falls, control and band come first. The same
// frequency gives no message at all. A ratio of -1 gives the same bytes as ratio 2, and band 0
// gives the same band byte (0x03) as band 3.
TEST(ProgrammingMessage, OrdersBytesByDirection) {
    // 16 steps per MHz with the last field selecting band 2. Most rows start from this and change
    // one field.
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
    // The case name is streamed so the failing row shows in the output.
    for (const Case& c : cases) EXPECT_EQ(ToBytes(ProgrammingMessage(c.mhz, c.last, c.s)), c.bytes) << c.name;
}

// Probe tries the ports in the order 0xC0, 0xC6, 0xC4, 0xC2, writing one zero byte to each. It
// stores the first port that answers in DevicePort and tries no further ports.
TEST(Tuner, ProbesInItsOwnOrderAndStopsAtTheFirstAnswer) {
    FakeBus bus;
    RecordingDialogs dialogs;
    // Only the last port in the order answers, so all four probes must be made.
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

    // 0xC6 comes before 0xC2 in the probe order, so the probe stops after two transfers even
    // though 0xC2 would also answer. Clear empties the transfer log between rounds.
    bus.answering = {0xC6, 0xC2};
    bus.Clear();
    EXPECT_EQ(tuner.Probe(), 0xC6);
    EXPECT_EQ(bus.transfers.size(), 2u);

    // With nothing answering, Probe returns nullopt after four tries and shows no box: a failed
    // probe is not treated as an error.
    bus.answering = {};
    bus.Clear();
    EXPECT_EQ(tuner.Probe(), std::nullopt);
    EXPECT_EQ(bus.transfers.size(), 4u);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Both the write and the read fail, and each failure shows its own box naming the byte count and
// the port in upper-case hex.
TEST(Tuner, ReportsFailedTransfersWithThePortInHex) {
    FakeBus bus;
    RecordingDialogs dialogs;
    Tuner tuner(bus, dialogs);
    tuner.DevicePort = 0xC4;  // the bus answers only at 0xC0: everything fails
    // SendProgramming returns true when the write failed. A rise from 170 to 175.25 MHz with
    // default settings still makes one four-byte write.
    EXPECT_TRUE(tuner.SendProgramming(175.25, 170, {})) << "failed";
    // The status read goes to DevicePort + 1 (0xC5 for 0xC4) as a one-byte read with no data
    // written. It returns nullopt on failure.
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

// --- The kernel's tuner types ----------------------------------------------
namespace rastel {
namespace {

using testing::FakeBus;
using testing::RecordingDialogs;
using Bytes = std::vector<std::uint8_t>;
using Write = std::pair<std::uint8_t, Bytes>;

// Looks a type up by number and fails the test if it is absent. It then returns a static empty
// TunerType, so later lines can still take references without dereferencing null.
const TunerType& Type(int number) {
    const TunerType* t = TunerTypeNumbered(number);
    EXPECT_NE(t, nullptr) << number;
    static const TunerType none{};
    return t ? *t : none;
}

// Flattens a TvTuning's writes into address and byte pairs so whole sequences compare with one
// EXPECT_EQ.
std::vector<Write> Writes(const TvTuning& t) {
    std::vector<Write> out;
    for (const I2cWrite& w : t.Writes) out.emplace_back(w.Address, w.Bytes);
    return out;
}

TEST(TunerTypes, TheTableHasTheKernelsAnalogTypesAndRefusesTheRest) {
    // The kernel's 94 types, 0 to 93: 81 with simple analog parameters, 13
    // that are no four-byte PLL tuner or have no analog side.
    const auto types = AllTunerTypes();
    // The table and the refused list together must account for each number from 0 to 93 exactly
    // once: 81 tuned types plus 13 refused ones make 94.
    const auto refused = RefusedTunerTypes();
    EXPECT_EQ(types.size(), 81u);
    std::vector<int> refusedNumbers;
    for (const RefusedTunerType& r : refused) refusedNumbers.push_back(r.Number);
    EXPECT_EQ(refusedNumbers, (std::vector<int>{4, 33, 54, 62, 71, 74, 75, 76, 82, 83, 87, 88, 92}));
    // Marks each number seen. A refused number already marked by the table fails the test, and the
    // final count must reach 94.
    std::vector<bool> seen(94, false);
    int previous = -1;
    for (const TunerType& t : types) {
        ASSERT_GE(t.Number, 0);
        ASSERT_LE(t.Number, 93);
        // Table entries are strictly ascending by number, which also rules out duplicates.
        EXPECT_GT(t.Number, previous) << "in the kernel's order";
        previous = t.Number;
        seen[static_cast<std::size_t>(t.Number)] = true;
        EXPECT_FALSE(t.Params.empty()) << t.Number;
        for (const TunerParams& p : t.Params) {
            // Each parameter set has exactly three bands with strictly increasing limits, and none
            // is digital.
            ASSERT_EQ(p.Bands.size(), 3u) << t.Number;
            EXPECT_LT(p.Bands[0].Limit, p.Bands[1].Limit) << t.Number;
            EXPECT_LT(p.Bands[1].Limit, p.Bands[2].Limit) << t.Number;
            EXPECT_NE(p.Kind, TunerParamKind::Digital) << t.Number;
        }
        // Every type is found by its own kernel name and number.
        EXPECT_EQ(FindTunerType(t.Name).Type, &t) << t.Name;
        // Lookup by the decimal number must return the table entry's own address, so FindTunerType
        // hands out pointers into the table and not copies.
        EXPECT_EQ(FindTunerType(std::to_string(t.Number)).Type, &t) << t.Number;
    }
    for (int n : refusedNumbers) {
        EXPECT_FALSE(seen[static_cast<std::size_t>(n)]) << n;
        seen[static_cast<std::size_t>(n)] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 94);
}

TEST(TunerTypes, SomeTypesByHand) {
    // As tuner-types.c has them: limits 16 * MHz, cut to whole units.
    const struct {
        int number;
        TunerParamKind kind;
        std::uint16_t limits[3];
        std::uint8_t control, bands[3];
        bool cbFirst, tda;
        TvStandard madeFor;
    } cases[] = {
        {5, TunerParamKind::Pal, {2692, 7156, 15999}, 0x8E, {0xA0, 0x90, 0x30}, true, false, TvStandard::BG},
        {38, TunerParamKind::Pal, {2528, 7072, 15999}, 0x8E, {0x01, 0x02, 0x04}, true, true, TvStandard::BG},
        {24, TunerParamKind::Pal, {2720, 7200, 15999}, 0x8E, {0xA0, 0x90, 0x30}, false, true, TvStandard::BG},
        {3, TunerParamKind::Secam, {2692, 7156, 15999}, 0x8E, {0xA7, 0x97, 0x37}, true, false, TvStandard::L},
        {2, TunerParamKind::Ntsc, {2516, 7220, 15999}, 0x8E, {0xA0, 0x90, 0x30}, true, false, TvStandard::M},
        {43, TunerParamKind::Ntsc, {2560, 7072, 15999}, 0x8E, {0x01, 0x02, 0x04}, true, true, TvStandard::M},
        {79, TunerParamKind::Pal, {2528, 7056, 13824}, 0xCE, {0x01, 0x02, 0x04}, true, true, TvStandard::BG},
        {90, TunerParamKind::Ntsc, {3524, 7476, 15999}, 0xC6, {0x01, 0x02, 0x04}, false, false, TvStandard::NtscJ},
        {1, TunerParamKind::Pal, {2244, 7412, 15999}, 0x8E, {0xA0, 0x90, 0x30}, false, false, TvStandard::I},
        {16, TunerParamKind::Pal, {2692, 7300, 15999}, 0x8E, {0xA0, 0x90, 0x30}, false, false, TvStandard::DK},
    };
    // Only the first parameter set of each type is checked, and the same control byte is expected
    // for each band.
    for (const auto& c : cases) {
        const TunerType& t = Type(c.number);
        const TunerParams& p = t.Params.front();
        EXPECT_EQ(p.Kind, c.kind) << c.number;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p.Bands[i].Limit, c.limits[i]) << c.number << " band " << i;
            EXPECT_EQ(p.Bands[i].Control, c.control) << c.number << " band " << i;
            EXPECT_EQ(p.Bands[i].Band, c.bands[i]) << c.number << " band " << i;
        }
        EXPECT_EQ(p.CbFirstIfLowerFreq, c.cbFirst) << c.number;
        EXPECT_EQ(p.HasTda9887, c.tda) << c.number;
        EXPECT_EQ(DefaultStandard(t), c.madeFor) << c.number;
    }
    // Type 38 carries extra demodulator settings: both ports active, port 2 inverted for L', port
    // 1 set for FM, and a TOP of -2 for the mid band and both SECAM bands, with 0 for the low
    // band.
    const TunerParams& mk3 = Type(38).Params.front();
    EXPECT_TRUE(mk3.Port1Active && mk3.Port2Active && mk3.Port2InvertForSecamLc && mk3.Port1FmHighSensitivity);
    EXPECT_EQ(mk3.TopMid, -2);
    EXPECT_EQ(mk3.TopSecamMid, -2);
    EXPECT_EQ(mk3.TopSecamHigh, -2);
    EXPECT_EQ(mk3.TopLow, 0);
    EXPECT_EQ(std::string(Type(38).Name), "Philips PAL/SECAM multi (FM1216ME MK3)");
}

// Lookup trims spaces, ignores case, and accepts the full name, the model alone, or the model with
// underscores, hyphens or a prefix. An exact model wins over one it begins: "FI1216" gives type 5
// even though type 41's model starts with it. Refused types name their number and a reason.
// Numbers of 94 and above get their own message, while negatives, unknown text and empty text each
// get another. A text that matches several types lists the candidates.
TEST(TunerTypes, FoundByNumberNameOrModelAndRefusedWithWhy) {
    const struct {
        const char* text;
        int number;           // -1: not found
        const char* error;    // what the error must say, in part
    } cases[] = {
        {"38", 38, ""},
        {" 38 ", 38, ""},
        {"Philips PAL/SECAM multi (FM1216ME MK3)", 38, ""},
        {"philips pal/secam multi (fm1216me mk3)", 38, ""},
        {"FM1216ME MK3", 38, ""},
        {"fm1216me_mk3", 38, ""},
        {"FM1216ME-MK3", 38, ""},
        {"FM1216ME", 38, ""},
        {"PHILIPS_FM1216ME_MK3", 38, ""},
        {"TUNER_PHILIPS_FM1216ME_MK3", 38, ""},
        {"FI1216", 5, ""},  // type 5's own model, though it leads 41's "FI1216 MK"
        {"FI1216 MK", 41, ""},
        {"FI1216MF", 3, ""},
        {"FR1216MF", 3, ""},
        {"FQ1216ME", 24, ""},
        {"FI1236", 2, ""},
        {"FM1236", 2, ""},
        {"FM1236MK3", 43, ""},
        {"4046 FM5", 22, ""},
        {"TSBE1", 10, ""},
        {"0", 0, ""},
        {"54", -1, "tuner type \"54\" (the kernel's 54, Philips/NXP TDA 8290/8295 + 8275/8275A/18271) is not one Rastel can tune"},
        {"TDA8290", -1, "tuner type \"TDA8290\" (the kernel's 54"},
        {"xc2028", -1, "silicon tuner"},
        {"XC3028", -1, "the kernel's 71"},
        {"XC5000", -1, "the kernel's 76"},
        {"TEA5767", -1, "FM radio chip alone"},
        {"TDA9887", -1, "the IF demodulator alone"},
        {"ABSENT", -1, "the kernel's 4, NoTuner"},
        {"4", -1, "there is nothing to tune"},
        {"82", -1, "digital parameters only"},
        {"Philips CU1216L", -1, "DVB-C"},
        {"92", -1, "Si2157"},
        {"93", 93, ""},
        {"Tena TNF931D-DFDR1", 93, ""},
        {"94", -1, "tuner type \"94\" is not in the kernel's table, whose types are 0 to 93"},
        {"1000", -1, "not in the kernel's table"},
        {"-1", -1, "unknown tuner type \"-1\""},
        {"FOO", -1, "unknown tuner type \"FOO\""},
        {"", -1, "empty"},
        {"PAL_BG", -1, "could be any of 5 (Philips PAL_BG (FI1216 and compatibles)), 14"},
    };
    // Errors are matched by substring, so each row pins only the part of the message it quotes.
    for (const auto& c : cases) {
        const TunerTypeLookup l = FindTunerType(c.text);
        // A successful lookup must leave Error empty; only a failed one carries a message.
        if (c.number >= 0) {
            ASSERT_NE(l.Type, nullptr) << c.text << ": " << l.Error;
            EXPECT_EQ(l.Type->Number, c.number) << c.text;
            EXPECT_TRUE(l.Error.empty()) << c.text;
        } else {
            EXPECT_EQ(l.Type, nullptr) << c.text;
            EXPECT_NE(l.Error.find(c.error), std::string::npos) << c.text << ": " << l.Error;
        }
    }
}

// Standard names are read case-insensitively, with slash, hyphen and underscore variants and
// several aliases. Bare "PAL" and "SECAM" map to no single standard and give nullopt, as do empty
// and unknown text.
TEST(TunerTypes, StandardsByTheirNames) {
    const std::pair<const char*, std::optional<TvStandard>> cases[] = {
        {"B/G", TvStandard::BG},   {"bg", TvStandard::BG},        {"PAL-BG", TvStandard::BG},
        {"D/K", TvStandard::DK},   {"PAL_DK", TvStandard::DK},    {"I", TvStandard::I},
        {"L", TvStandard::L},      {"SECAM-L", TvStandard::L},    {"L'", TvStandard::Lprime},
        {"LC", TvStandard::Lprime}, {"l-prime", TvStandard::Lprime}, {"M", TvStandard::M},
        {"NTSC", TvStandard::M},   {"ntsc-m", TvStandard::M},     {"N", TvStandard::N},
        {"PAL-Nc", TvStandard::N}, {"NTSC-J", TvStandard::NtscJ}, {"ntsc-jp", TvStandard::NtscJ},
        {"PAL", std::nullopt},     {"SECAM", std::nullopt},       {"", std::nullopt},
        {"X", std::nullopt},
    };
    for (const auto& [text, standard] : cases) EXPECT_EQ(TvStandardNamed(text), standard) << text;
    // Each standard's own name must read back to that standard.
    for (TvStandard s : kTvStandards) EXPECT_EQ(TvStandardNamed(TvStandardName(s)), s) << TvStandardName(s);
    // Picture IFs are in sixteenths of a MHz. For example, 623 is 38.9375 MHz, 732 is 45.75 MHz
    // and 940 is 58.75 MHz. TelevisionWrites adds this value to the tuned units to get the
    // divider.
    EXPECT_EQ(PictureIfUnits(TvStandard::BG), 623);
    EXPECT_EQ(PictureIfUnits(TvStandard::Lprime), 543);
    EXPECT_EQ(PictureIfUnits(TvStandard::M), 732);
    EXPECT_EQ(PictureIfUnits(TvStandard::N), 732);
    EXPECT_EQ(PictureIfUnits(TvStandard::NtscJ), 940);
}

// The divider is units plus PictureIfUnits: 2804 + 623 = 3427 = 0x0D63, giving bytes 0x0D, 0x63,
// then control and band. A first limit counts inside its band, so 2692 gets band byte 0xA0 and
// 2693 gets 0x90. Control and band come first only when the new divider is below the last one and
// the type sets CbFirstIfLowerFreq, so an equal divider and type 0 both stay divider-first. Units
// above the top limit are clamped: type 79 at 14000 uses 13824, and 13824 + 623 = 0x386F.
TEST(TelevisionWrites, AsTheKernelSendsThem) {
    const std::optional<std::uint16_t> none;
    const struct {
        const char* name;
        int type;
        std::uint32_t units;
        TvStandard standard;
        std::optional<std::uint16_t> last;
        std::vector<Write> writes;
    } cases[] = {
        // 175.25 MHz: 2804 + 623 = 3427, where the FI1216's own arithmetic gives 3426.
        {"type 5 at 175.25", 5, 2804, TvStandard::BG, none, {{0xC0, {0x0D, 0x63, 0x8E, 0x90}}}},
        {"at its first limit, band 1", 5, 2692, TvStandard::BG, none, {{0xC0, {0x0C, 0xF3, 0x8E, 0xA0}}}},
        {"one step above it, band 2", 5, 2693, TvStandard::BG, none, {{0xC0, {0x0C, 0xF4, 0x8E, 0x90}}}},
        {"at its second limit", 5, 7156, TvStandard::BG, none, {{0xC0, {0x1E, 0x63, 0x8E, 0x90}}}},
        {"one step above, band 3", 5, 7157, TvStandard::BG, none, {{0xC0, {0x1E, 0x64, 0x8E, 0x30}}}},
        {"down: control and band first", 5, 2692, TvStandard::BG, 3427, {{0xC0, {0x8E, 0xA0, 0x0C, 0xF3}}}},
        {"the same divider: divider first", 5, 2804, TvStandard::BG, 3427, {{0xC0, {0x0D, 0x63, 0x8E, 0x90}}}},
        {"up: divider first", 5, 2804, TvStandard::BG, 3315, {{0xC0, {0x0D, 0x63, 0x8E, 0x90}}}},
        {"down on a type that does not ask for it", 0, 2692, TvStandard::BG, 3427, {{0xC0, {0x0C, 0xF3, 0x8E, 0x04}}}},
        {"another address", 38, 2804, TvStandard::BG, none, {{0xC2, {0x0D, 0x63, 0x8E, 0x02}}}},
        {"MK3 at M: 45.75 MHz", 38, 2804, TvStandard::M, none, {{0xC0, {0x0D, 0xD0, 0x8E, 0x02}}}},
        {"MK3 at NTSC-J: 58.75 MHz", 38, 2804, TvStandard::NtscJ, none, {{0xC0, {0x0E, 0xA0, 0x8E, 0x02}}}},
        {"MK3 at L': 33.95 MHz", 38, 2804, TvStandard::Lprime, none, {{0xC0, {0x0D, 0x13, 0x8E, 0x02}}}},
        {"MK3 at L: 38.9 MHz", 38, 2804, TvStandard::L, none, {{0xC0, {0x0D, 0x63, 0x8E, 0x02}}}},
        {"above the top limit: the limit", 79, 14000, TvStandard::BG, none, {{0xC0, {0x38, 0x6F, 0xCE, 0x04}}}},
        {"FQ1216ME at B/G", 24, 2804, TvStandard::BG, none, {{0xC0, {0x0D, 0x63, 0x8E, 0x99}}}},
        {"FQ1216ME at D/K", 24, 2804, TvStandard::DK, none, {{0xC0, {0x0D, 0x63, 0x8E, 0x99}}}},
        {"FQ1216ME at I", 24, 2804, TvStandard::I, none, {{0xC0, {0x0D, 0x63, 0x8E, 0x91}}}},
        {"FQ1216ME at L", 24, 2804, TvStandard::L, none, {{0xC0, {0x0D, 0x63, 0x8E, 0x9B}}}},
        {"FQ1216ME at L'", 24, 2804, TvStandard::Lprime, none, {{0xC0, {0x0D, 0x13, 0x8E, 0x90}}}},
        {"4046 FM5 at B/G", 22, 2804, TvStandard::BG, none, {{0xC0, {0x0D, 0x63, 0x8E, 0x9C}}}},
        {"4046 FM5 at I", 22, 2804, TvStandard::I, none, {{0xC0, {0x0D, 0x63, 0x8E, 0x95}}}},
        {"4046 FM5 at D/K", 22, 2804, TvStandard::DK, none, {{0xC0, {0x0D, 0x63, 0x8E, 0x99}}}},
        {"4046 FM5 at L", 22, 2804, TvStandard::L, none, {{0xC0, {0x0D, 0x63, 0x8E, 0x9A}}}},
        {"FI1216MF at B/G", 3, 2804, TvStandard::BG, none, {{0xC0, {0x0D, 0x63, 0x8E, 0x95}}}},
        {"FI1216MF at L", 3, 2804, TvStandard::L, none, {{0xC0, {0x0D, 0x63, 0x8E, 0x97}}}},
        {"FI1216MF at L'", 3, 2804, TvStandard::Lprime, none, {{0xC0, {0x0D, 0x13, 0x8E, 0x96}}}},
        {"FCV1236D: the NTSC input", 42, 2804, TvStandard::M, none, {{0xC0, {0x0D, 0xD0, 0x8E, 0x92}}}},
        {"FQ1216LME MK3: its aux byte", 80, 2804, TvStandard::BG, none,
         {{0xC0, {0x0D, 0x63, 0x8E, 0x02}}, {0xC0, {0x9E, 0x60}}}},
        {"TDVS-H06xF: its aux byte", 64, 2804, TvStandard::M, none,
         {{0xC0, {0x0D, 0xD0, 0x8E, 0x02}}, {0xC0, {0x9E, 0x20}}}},
        {"4042 FI5: charge pump on, then off", 49, 2804, TvStandard::M, none,
         {{0xC0, {0x0D, 0xD0, 0xCE, 0x94}}, {0xC0, {0x0D, 0xD0, 0x8E, 0x94}}}},
        {"TUV1236D: its switch first", 68, 2804, TvStandard::M, none,
         {{0x14, {0x14, 0x00}}, {0x14, {0x17, 0x00}}, {0xC0, {0x0D, 0xD0, 0xCE, 0x02}}}},
        {"LG TALN: its PAL bands at B/G", 66, 2404, TvStandard::BG, none, {{0xC0, {0x0B, 0xD3, 0x8E, 0x02}}}},
        {"LG TALN: its NTSC bands at M", 66, 2404, TvStandard::M, none, {{0xC0, {0x0C, 0x40, 0x8E, 0x02}}}},
    };
    for (const auto& c : cases) {
        // Only the row named "another address" is sent to 0xC2; all other rows use 0xC0.
        const TvTuning t = TelevisionWrites(Type(c.type), c.name == std::string("another address") ? 0xC2 : 0xC0,
                                            c.units, c.standard, c.last);
        EXPECT_EQ(Writes(t), c.writes) << c.name;
    }
    // The returned TvTuning keeps the unclamped units, the band index and the divider.
    // DividerFor's fractional IF gives 3426 for the same frequency, so TelevisionWrites must not
    // be rewritten to call it.
    const TvTuning t = TelevisionWrites(Type(5), 0xC0, 2804, TvStandard::BG, std::nullopt);
    EXPECT_EQ(t.Divider, 3427);
    EXPECT_EQ(t.BandIndex, 1);
    EXPECT_EQ(t.Units, 2804u);
    EXPECT_EQ(DividerFor(175.25, 16), 3426) << "the FI1216's own arithmetic, unchanged";
    // Above the top limit, both Units and BandIndex reflect the clamp: 13824 and band 2.
    const TvTuning top = TelevisionWrites(Type(79), 0xC0, 14000, TvStandard::BG, std::nullopt);
    EXPECT_EQ(top.Units, 13824u);
    EXPECT_EQ(top.BandIndex, 2);
}

// StartupWrites are addressed to the port passed in. Types 63 and 78 share the same two writes,
// type 67 has one, and types 38 and 5 have none.
TEST(TelevisionWrites, StartUpWritesOfTheTypesThatHaveThem) {
    const auto writes = [](int type) {
        std::vector<Write> out;
        for (const I2cWrite& w : StartupWrites(Type(type), 0xC2)) out.emplace_back(w.Address, w.Bytes);
        return out;
    };
    EXPECT_EQ(writes(63), (std::vector<Write>{{0xC2, {0x0B, 0xDC, 0x9C, 0x60}}, {0xC2, {0x0B, 0xDC, 0x86, 0x54}}}));
    EXPECT_EQ(writes(78), writes(63));
    EXPECT_EQ(writes(67), (std::vector<Write>{{0xC2, {0x0B, 0xDC, 0x86, 0xA4}}}));
    EXPECT_TRUE(writes(38).empty());
    EXPECT_TRUE(writes(5).empty());
}

// Tda9887For picks the band from the units with the same inclusive limits as the tuner. With type
// 38 at B/G, 2528 is still the low band (TOP byte 0x70), while 2529 is the mid band and its TOP of
// -2 gives 0x6E. Types without the demodulator give nullopt.
TEST(Tda9887, BytesAsTheKernelComputesThem) {
    const struct {
        const char* name;
        int type;
        TvStandard standard;
        std::uint32_t units;
        std::optional<Tda9887Bytes> bytes;
    } cases[] = {
        {"MK3 B/G, low band", 38, TvStandard::BG, 2000, Tda9887Bytes{0x14, 0x70, 0x49}},
        {"MK3 B/G, at the first limit", 38, TvStandard::BG, 2528, Tda9887Bytes{0x14, 0x70, 0x49}},
        {"MK3 B/G, mid band: its TOP -2", 38, TvStandard::BG, 2529, Tda9887Bytes{0x14, 0x6E, 0x49}},
        {"MK3 B/G, high band", 38, TvStandard::BG, 7073, Tda9887Bytes{0x14, 0x70, 0x49}},
        {"MK3 I", 38, TvStandard::I, 2804, Tda9887Bytes{0x14, 0x6E, 0x4A}},
        {"MK3 D/K", 38, TvStandard::DK, 2804, Tda9887Bytes{0x14, 0x6E, 0x4B}},
        // The low band takes the high band's SECAM TOP: the kernel's chain of tests.
        {"MK3 L, low band", 38, TvStandard::L, 2000, Tda9887Bytes{0x04, 0x0E, 0x4B}},
        {"MK3 L, high band", 38, TvStandard::L, 8000, Tda9887Bytes{0x04, 0x0E, 0x4B}},
        {"MK3 L': port 2 inverted", 38, TvStandard::Lprime, 2000, Tda9887Bytes{0x84, 0x0E, 0x53}},
        {"MK3 M", 38, TvStandard::M, 2000, Tda9887Bytes{0x14, 0x30, 0x44}},
        {"MK3 N: PAL-Nc", 38, TvStandard::N, 2000, Tda9887Bytes{0x14, 0x30, 0x44}},
        {"MK3 NTSC-J", 38, TvStandard::NtscJ, 2000, Tda9887Bytes{0x14, 0x70, 0x40}},
        {"FQ1216ME B/G", 24, TvStandard::BG, 2804, Tda9887Bytes{0x14, 0x70, 0x49}},
        {"VP27: intercarrier, TOP -3", 46, TvStandard::M, 2804, Tda9887Bytes{0xD0, 0x2D, 0x44}},
        {"4049 FM5: PLL gating 18 %, no ports", 45, TvStandard::BG, 2804, Tda9887Bytes{0xD4, 0x70, 0x09}},
        {"4049 FM5 L': port 1 inverted", 45, TvStandard::Lprime, 2804, Tda9887Bytes{0x84, 0x10, 0x13}},
        {"FQ1216AME MK4 L, low band", 56, TvStandard::L, 2000, Tda9887Bytes{0x84, 0x0E, 0x4B}},
        {"FQ1216LME MK3: TOP 4", 80, TvStandard::BG, 2000, Tda9887Bytes{0x14, 0x74, 0x49}},
        {"FQ1236 MK5: no ports", 85, TvStandard::M, 2804, Tda9887Bytes{0xD4, 0x30, 0x44}},
        {"no TDA9887 on the FI1216 type", 5, TvStandard::BG, 2804, std::nullopt},
        {"none on the Sony NTSC-J", 90, TvStandard::NtscJ, 2804, std::nullopt},
    };
    // The case name is streamed so the failing row shows in the output.
    for (const auto& c : cases) EXPECT_EQ(Tda9887For(Type(c.type), c.standard, c.units), c.bytes) << c.name;
    // Tda9887Message prefixes a 0x00 byte to the three computed bytes, giving the four-byte write
    // seen at 0x86 or 0x96.
    EXPECT_EQ(Tda9887Message({0x14, 0x6E, 0x49}), (std::array<std::uint8_t, 4>{0x00, 0x14, 0x6E, 0x49}));
}

// The tuner room on a bus: a kernel type's tune, its demodulator set when
// its bytes change, said once when it does not answer.
class TypedTunerTest : public ::testing::Test {
protected:
    // Sets the type and standard, then installs a reporter that keeps only the text, so tests can
    // compare what was reported. Calling it again re-applies the type, which resets what has been
    // reported.
    void Use(int type, TvStandard standard) {
        tuner.UseType(&Type(type), standard);
        tuner.SetReporter([this](Severity, const std::string& text) { said.push_back(text); });
    }
    FakeBus bus;
    RecordingDialogs dialogs;
    Tuner tuner{bus, dialogs};
    // Texts passed to the reporter, in order.
    std::vector<std::string> said;
};

// After the tuner answers at 0xC0, the probe also writes a zero byte to 0x86 to find the
// demodulator. Demodulator bytes are written before the tuner message, and only when they change.
// At 2804 both are written. At 2900, in the same band, only the tuner is written (3523 = 0x0DC3).
// At 2000, in the low band, new demodulator bytes go first, then the tuner message control-first,
// because 2623 is below 3523. 2623 is 0x0A3F.
TEST_F(TypedTunerTest, SetsTheDemodulatorWhenItsBytesChangeThenTunes) {
    bus.answering = {0xC0, 0x86};
    Use(38, TvStandard::BG);
    ASSERT_EQ(tuner.Probe(), 0xC0);
    EXPECT_EQ(bus.Writes(), (std::vector<Write>{{0xC0, {0x00}}, {0x86, {0x00}}}));
    bus.Clear();
    EXPECT_FALSE(tuner.SendTelevision(2804));  // 175.25 MHz, the mid band
    EXPECT_FALSE(tuner.SendTelevision(2900));  // the same band: the same bytes
    EXPECT_FALSE(tuner.SendTelevision(2000));  // the low band: another TOP
    EXPECT_EQ(bus.Writes(), (std::vector<Write>{{0x86, {0x00, 0x14, 0x6E, 0x49}},
                                                {0xC0, {0x0D, 0x63, 0x8E, 0x02}},
                                                {0xC0, {0x0D, 0xC3, 0x8E, 0x02}},
                                                {0x86, {0x00, 0x14, 0x70, 0x49}},
                                                {0xC0, {0x8E, 0x01, 0x0A, 0x3F}}}));
    EXPECT_EQ(tuner.LastDivider(), 2623);
    bus.Clear();
    // Switching to M changes both the demodulator bytes and the IF: 2000 + 732 = 2732 = 0x0AAC.
    tuner.SetStandard(TvStandard::M);
    EXPECT_FALSE(tuner.SendTelevision(2000));
    EXPECT_EQ(bus.Writes(), (std::vector<Write>{{0x86, {0x00, 0x14, 0x30, 0x44}}, {0xC0, {0x0A, 0xAC, 0x8E, 0x01}}}));
    // A clean run neither reports nor boxes anything.
    EXPECT_TRUE(said.empty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The demodulator may answer at 0x96 instead of 0x86. When neither answers, tuning goes on without
// demodulator writes and the absence is reported once, even across repeated probes.
TEST_F(TypedTunerTest, ADemodulatorAtTheOtherAddressOrNoneAtAll) {
    bus.answering = {0xC0, 0x96};
    Use(38, TvStandard::BG);
    ASSERT_TRUE(tuner.Probe());
    bus.Clear();
    EXPECT_FALSE(tuner.SendTelevision(2804));
    EXPECT_EQ(bus.Writes().front(), (Write{0x96, {0x00, 0x14, 0x6E, 0x49}}));

    bus.answering = {0xC0};
    Use(38, TvStandard::BG);
    ASSERT_TRUE(tuner.Probe());
    ASSERT_TRUE(tuner.Probe());  // probed again: still said once
    bus.Clear();
    EXPECT_FALSE(tuner.SendTelevision(2804));
    EXPECT_FALSE(tuner.SendTelevision(2000));
    EXPECT_EQ(bus.Writes(), (std::vector<Write>{{0xC0, {0x0D, 0x63, 0x8E, 0x02}}, {0xC0, {0x8E, 0x01, 0x0A, 0x3F}}}));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "no TDA9887 answered at 0x86 or 0x96: the Philips PAL/SECAM multi (FM1216ME MK3) has its IF "
                       "demodulator there, and without it there is no picture or sound");
    EXPECT_TRUE(dialogs.boxes.empty()) << "said, not boxed: the tuner still tunes";

    // A demodulator that answered the probe and then fails is said once too.
    said.clear();
    bus.answering = {0xC0, 0x86};
    Use(38, TvStandard::BG);
    ASSERT_TRUE(tuner.Probe());
    // Only 0x86 stops answering after the probe, so the demodulator writes fail while the tuner
    // writes succeed. SendTelevision still returns false, and the failure is reported once.
    bus.answering = {0xC0};
    EXPECT_FALSE(tuner.SendTelevision(2804));
    EXPECT_FALSE(tuner.SendTelevision(2000));
    EXPECT_EQ(said, (std::vector<std::string>{
                        "the TDA9887 at 0x86 did not take its settings: without it there is no picture or sound"}));
}

// A failed tuner write shows a box and makes SendTelevision return true.
TEST_F(TypedTunerTest, AFailedWriteShowsItsBoxAndEndsTheTune) {
    bus.answering = {0xC0};
    Use(80, TvStandard::BG);  // the FQ1216LME MK3: a message, then an aux byte
    ASSERT_TRUE(tuner.Probe());
    // Type 80 has a demodulator and none answers here, so the probe's report is cleared before the
    // writes are checked.
    said.clear();
    // Only the two-byte aux write fails, so the four-byte message goes out first and the aux
    // failure alone is boxed.
    bus.fails = [](const testing::Transfer& t) { return t.data.size() == 2; };
    EXPECT_TRUE(tuner.SendTelevision(2804));
    EXPECT_EQ(dialogs.boxes, (std::vector<testing::Box>{{"error", "error writing 2 bytes to port 0xC0", "Error"}}));
    dialogs.boxes.clear();
    // When the four-byte message fails, the tune ends there and the aux write is never attempted.
    // LastDivider is still updated to 2900 + 623 = 3523.
    bus.fails = [](const testing::Transfer& t) { return t.data.size() == 4; };
    bus.Clear();
    EXPECT_TRUE(tuner.SendTelevision(2900));
    EXPECT_EQ(bus.Writes().size(), 1u) << "the aux byte is not sent after a failed message";
    EXPECT_EQ(dialogs.boxes, (std::vector<testing::Box>{{"error", "error writing 4 bytes to port 0xC0", "Error"}}));
    EXPECT_EQ(tuner.LastDivider(), 2900 + 623) << "kept as the kernel keeps it";
}

// Probe never sends startup writes. SendStartupWrites sends them afterwards to the probed port
// 0xC2, after the four port probes and the demodulator probe, and returns false on success.
TEST_F(TypedTunerTest, TheStartUpWritesAreSentWhenAskedForNotByTheProbe) {
    bus.answering = {0xC2, 0x86};
    Use(63, TvStandard::BG);
    ASSERT_EQ(tuner.Probe(), 0xC2);
    EXPECT_FALSE(tuner.SendStartupWrites());
    EXPECT_EQ(bus.Writes(), (std::vector<Write>{{0xC0, {0x00}},
                                                {0xC6, {0x00}},
                                                {0xC4, {0x00}},
                                                {0xC2, {0x00}},
                                                {0x86, {0x00}},
                                                {0xC2, {0x0B, 0xDC, 0x9C, 0x60}},
                                                {0xC2, {0x0B, 0xDC, 0x86, 0x54}}}));
    bus.Clear();
    Use(38, TvStandard::BG);
    // Type 38 has no startup writes, so nothing is written and the call still succeeds.
    EXPECT_FALSE(tuner.SendStartupWrites());
    EXPECT_TRUE(bus.Writes().empty()) << "the MK3 has none";
}

}  // namespace
}  // namespace rastel
