// FM radio on the kernel's tuner types, held against the kernel itself: a
// model of tuner-simple.c's simple_set_radio_freq with its
// simple_radio_bandswitch, of tda9887.c's radio norms and of tuner_stereo and
// tuner_signal, written from the kernel's code and the transcription of
// tuner-types.c (data/kernel_tuner_types.txt), nothing of Rastel's. Every
// expected byte below comes from that model.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "kernel_tuner_fixture.h"
#include "tuner/radio.h"
#include "tuner/tuner_types.h"

namespace rastel {
namespace {

using namespace kernel_fixture;

// ---------------------------------------------------------------------------
// The model. Frequencies in the kernel's radio units (1/16000 MHz).

// include/media/tuner.h
constexpr int TUNER_LG_PAL_FM = 28;
constexpr int TUNER_PHILIPS_FM1216ME_MK3 = 38;
constexpr int TUNER_PHILIPS_FM1236_MK3 = 43;
constexpr int TUNER_MICROTUNE_4049FM5 = 45;
constexpr int TUNER_LG_NTSC_TAPE = 47;
constexpr int TUNER_PHILIPS_FM1256_IH3 = 51;
constexpr int TUNER_YMEC_TVF_5533MF = 59;
constexpr int TUNER_THOMSON_DTT761X = 60;
constexpr int TUNER_TENA_9533_DI = 61;
constexpr int TUNER_PHILIPS_FMD1216ME_MK3 = 63;
constexpr int TUNER_TNF_5335MF = 69;
constexpr int TUNER_TCL_MF02GIP_5N = 77;
constexpr int TUNER_PHILIPS_FMD1216MEX_MK3 = 78;
constexpr int TUNER_PHILIPS_FM1216MK5 = 79;
constexpr int TUNER_PHILIPS_FQ1216LME_MK3 = 80;
constexpr int TUNER_PHILIPS_FQ1236_MK5 = 85;

constexpr unsigned TDA9887_PORT1_INACTIVE = 1 << 1;
constexpr unsigned TDA9887_PORT2_INACTIVE = 1 << 2;
constexpr unsigned TDA9887_QSS = 1 << 3;
constexpr unsigned TDA9887_INTERCARRIER = 1 << 4;
constexpr unsigned TDA9887_PORT1_ACTIVE = 1 << 5;
constexpr unsigned TDA9887_PORT2_ACTIVE = 1 << 6;
constexpr unsigned TDA9887_AUTOMUTE = 1 << 18;
constexpr unsigned TDA9887_GATING_18 = 1 << 19;
constexpr unsigned TDA9887_GAIN_NORMAL = 1 << 20;
constexpr unsigned TDA9887_RIF_41_3 = 1 << 21;

// tuner-simple.c
constexpr std::uint8_t TUNER_RATIO_MASK = 0x06, TUNER_RATIO_SELECT_50 = 0x00;
constexpr int TUNER_SIGNAL = 0x07, TUNER_STEREO = 0x10, TUNER_STEREO_MK3 = 0x04;

// tda9887.c
constexpr std::uint8_t cAutoMuteFmActive = 0x02, cQSS = 0x04, cFmRadio = 0x08, cOutputPort1Inactive = 0x40,
                       cOutputPort2Inactive = 0x80;
constexpr std::uint8_t cDeemphasisOFF = 0x00, cDeemphasisON = 0x20, cDeemphasis75 = 0x00, cAudioGain6 = 0x80,
                       cTopDefault = 0x10;
constexpr std::uint8_t cAudioIF_5_5 = 0x01, cVideoIFMask = 0x1c, cRadioIF_38_90 = 0x1C, cRadioIF_41_30 = 0x04,
                       cTunerGainLow = 0x20, cGating_36 = 0x40;
struct RadioNorm {
    std::uint8_t b, c, e;
};
constexpr RadioNorm radio_stereo = {cFmRadio | cQSS, cDeemphasisOFF | cAudioGain6 | cTopDefault,
                                    cTunerGainLow | cAudioIF_5_5 | cRadioIF_38_90};
constexpr RadioNorm radio_mono = {cFmRadio | cQSS, cDeemphasisON | cDeemphasis75 | cTopDefault,
                                  cTunerGainLow | cAudioIF_5_5 | cRadioIF_38_90};

// tda9887_configure with the mode V4L2_TUNER_RADIO, not in standby, the
// module's port1=, port2=, qss= and adjust= unset: B, C, E.
std::array<std::uint8_t, 3> Tda9887ConfigureRadio(bool mono, unsigned config) {
    const RadioNorm& norm = mono ? radio_mono : radio_stereo;
    std::uint8_t b = norm.b, c = norm.c, e = norm.e;
    b |= cOutputPort1Inactive;
    b |= cOutputPort2Inactive;
    // tda9887_do_config, the parts the radio's configuration can reach
    if (config & TDA9887_PORT1_ACTIVE) b &= ~cOutputPort1Inactive;
    if (config & TDA9887_PORT1_INACTIVE) b |= cOutputPort1Inactive;
    if (config & TDA9887_PORT2_ACTIVE) b &= ~cOutputPort2Inactive;
    if (config & TDA9887_PORT2_INACTIVE) b |= cOutputPort2Inactive;
    if (config & TDA9887_QSS) b |= cQSS;
    if (config & TDA9887_INTERCARRIER) b &= ~cQSS;
    if (config & TDA9887_AUTOMUTE) b |= cAutoMuteFmActive;
    if (config & TDA9887_GATING_18) e &= ~cGating_36;
    // priv->mode == V4L2_TUNER_RADIO
    if (config & TDA9887_RIF_41_3) {
        e &= ~cVideoIFMask;
        e |= cRadioIF_41_30;
    }
    if (config & TDA9887_GAIN_NORMAL) e &= ~cTunerGainLow;
    return {b, c, e};
}

struct KernelRadioTune {
    bool fm = true;              // false: the kernel says the tuner has no FM
    std::vector<Write> writes;   // in the order sent, but for the TDA9887's
    std::uint16_t div = 0;       // priv->last_div afterwards
    std::optional<std::array<std::uint8_t, 4>> tda9887;  // its write: sub-address 0, B, C, E
};

// simple_set_radio_freq with params->audmode mono or not.
KernelRadioTune SimpleSetRadioFreq(const KernelType& t, std::uint8_t addr7, unsigned freq, bool mono,
                                   std::uint16_t last_div) {
    KernelRadioTune out;
    // The last params of the radio kind, else the first: the transcription
    // has no radio kind (tuner-types.c gives none), so j comes down to 0.
    const KernelParams& t_params = t.params[0];

    switch (t_params.radio_if) {
    case 0: freq += static_cast<unsigned>(10.7 * 16000); break;
    case 1: freq += static_cast<unsigned>(33.3 * 16000); break;
    case 2: freq += static_cast<unsigned>(41.3 * 16000); break;
    default: ADD_FAILURE() << "radio_if " << t_params.radio_if; return out;
    }

    std::uint8_t buffer[4] = {};
    buffer[2] = static_cast<std::uint8_t>((t_params.ranges[0].config & ~TUNER_RATIO_MASK) | TUNER_RATIO_SELECT_50);

    // simple_radio_bandswitch
    switch (t.number) {
    case TUNER_TENA_9533_DI:
    case TUNER_YMEC_TVF_5533MF:
        // "This tuner doesn't have FM": the band byte is left as it was.
        out.fm = false;
        break;
    case TUNER_PHILIPS_FM1216ME_MK3:
    case TUNER_PHILIPS_FM1236_MK3:
    case TUNER_PHILIPS_FMD1216ME_MK3:
    case TUNER_PHILIPS_FMD1216MEX_MK3:
    case TUNER_LG_NTSC_TAPE:
    case TUNER_PHILIPS_FM1256_IH3:
    case TUNER_TCL_MF02GIP_5N: buffer[3] = 0x19; break;
    case TUNER_PHILIPS_FM1216MK5:
        buffer[2] = 0x88;
        buffer[3] = 0x09;
        break;
    case TUNER_TNF_5335MF: buffer[3] = 0x11; break;
    case TUNER_LG_PAL_FM: buffer[3] = 0xa5; break;
    case TUNER_THOMSON_DTT761X: buffer[3] = 0x39; break;
    case TUNER_PHILIPS_FQ1216LME_MK3:
    case TUNER_PHILIPS_FQ1236_MK5:
        // tuner_err "This tuner doesn't have FM", and the low band sent anyway
        out.fm = false;
        buffer[3] = 0x01;
        break;
    case TUNER_MICROTUNE_4049FM5:
    default: buffer[3] = 0xa4; break;
    }

    const std::uint16_t div = static_cast<std::uint16_t>((freq + 400) / 800);
    if (t_params.cb_first_if_lower_freq && div < last_div) {
        buffer[0] = buffer[2];
        buffer[1] = buffer[3];
        buffer[2] = (div >> 8) & 0x7f;
        buffer[3] = div & 0xff;
    } else {
        buffer[0] = (div >> 8) & 0x7f;
        buffer[1] = div & 0xff;
    }
    out.div = div;

    if (t_params.has_tda9887) {
        unsigned config = 0;
        if (t_params.port1_active && !t_params.port1_fm_high_sensitivity) config |= TDA9887_PORT1_ACTIVE;
        if (t_params.port2_active && !t_params.port2_fm_high_sensitivity) config |= TDA9887_PORT2_ACTIVE;
        if (t_params.intercarrier_mode) config |= TDA9887_INTERCARRIER;
        if (t_params.port1_set_for_fm_mono && mono) config &= ~TDA9887_PORT1_ACTIVE;
        if (t_params.fm_gain_normal) config |= TDA9887_GAIN_NORMAL;
        if (t_params.radio_if == 2) config |= TDA9887_RIF_41_3;
        const auto bce = Tda9887ConfigureRadio(mono, config);
        out.tda9887 = std::array<std::uint8_t, 4>{0x00, bce[0], bce[1], bce[2]};
    }
    out.writes.push_back({addr7, {buffer, buffer + 4}});

    // Write AUX byte
    switch (t.number) {
    case TUNER_PHILIPS_FM1216ME_MK3:
        buffer[2] = 0x98;
        buffer[3] = 0x20;
        out.writes.push_back({addr7, {buffer, buffer + 4}});
        break;
    }
    return out;
}

// tuner_stereo, true or false.
bool TunerStereo(int type, int status) {
    switch (type) {
    case TUNER_PHILIPS_FM1216ME_MK3:
    case TUNER_PHILIPS_FM1236_MK3:
    case TUNER_PHILIPS_FM1256_IH3:
    case TUNER_LG_NTSC_TAPE:
    case TUNER_TCL_MF02GIP_5N: return (status & TUNER_SIGNAL) == TUNER_STEREO_MK3;
    case TUNER_PHILIPS_FM1216MK5: {
        // The kernel's test as it stands: never zero.
        const int v = status | TUNER_STEREO;
        return v != 0;
    }
    default: return (status & TUNER_STEREO) != 0;
    }
}

// tuner_signal
int TunerSignal(int status) { return (status & TUNER_SIGNAL) << 13; }

// ---------------------------------------------------------------------------

// Radio units as MHz with five decimals, without the locale.
std::string Mhz(unsigned units) {
    const std::string frac = std::to_string(units % 16000 * 100000 / 16000 + 100000).substr(1);
    return std::to_string(units / 16000) + "." + frac + " MHz";
}

std::string Case(const KernelType& t, unsigned units) {
    return "type " + std::to_string(t.number) + " (" + t.name + ") at " + std::to_string(units) + " (" + Mhz(units) +
           ")";
}

constexpr unsigned MHz(double mhz) { return static_cast<unsigned>(mhz * 16000 + 0.5); }

// The band edges of the three FM bands, one inside each, and two off the
// 50 kHz grid (half a step, where the kernel rounds up, and just below it).
const std::vector<unsigned> kFrequencies = {MHz(65.8),  MHz(74.0),  MHz(76.0),  MHz(87.5),     MHz(95.0),
                                            MHz(100.0), MHz(108.0), MHz(70.0),  MHz(100.025),  MHz(100.025) - 1,
                                            MHz(87.55), MHz(107.95)};

// ---------------------------------------------------------------------------
// The model checked by hand against the kernel's code.

TEST(KernelRadioModel, WorkedByHandFromTheKernelsCode) {
    const auto& k = KernelTable();
    struct Worked {
        const char* what;
        int type;
        unsigned units;
        bool mono;
        std::uint16_t last_div;
        std::string writes;
        std::string tda9887;  // "" for none
    } cases[] = {
        // (1 600 000 + 171 200 + 400) / 800 = 2214 = 0x08A6; 0x8E & ~0x06 = 0x88
        {"FM1216ME MK3 at 100.0 MHz from below", 38, 1600000, false, 0, "C2: 08 A6 88 19; C2: 08 A6 98 20",
         "00 4C 90 3D"},
        {"FM1216ME MK3 at 100.0 MHz from above", 38, 1600000, false, 3000, "C2: 88 19 08 A6; C2: 88 19 98 20",
         "00 4C 90 3D"},
        {"FM1216ME MK3 at 100.0 MHz mono", 38, 1600000, true, 0, "C2: 08 A6 88 19; C2: 08 A6 98 20", "00 4C 30 3D"},
        // (1 400 000 + 171 200 + 400) / 800 = 1964.5: 1964 = 0x07AC
        {"FM1216ME MK3 at 87.5 MHz", 38, 1400000, false, 0, "C2: 07 AC 88 19; C2: 07 AC 98 20", "00 4C 90 3D"},
        // the same divider again is not lower: divider first
        {"FM1216ME MK3 at 87.5 MHz again", 38, 1400000, false, 1964, "C2: 07 AC 88 19; C2: 07 AC 98 20",
         "00 4C 90 3D"},
        // FI1216: no TDA9887, default band 0xA4, divider first
        {"FI1216 at 100.0 MHz", 5, 1600000, false, 0, "C2: 08 A6 88 A4", ""},
        {"FI1216 down to 87.5 MHz: control first", 5, 1400000, false, 2214, "C2: 88 A4 07 AC", ""},
        // FM1216 MK5: its own control byte 0x88 over 0xCE's 0xC8, band 0x09
        {"FM1216 MK5 at 100.0 MHz", 79, 1600000, false, 0, "C2: 08 A6 88 09", "00 4C 90 3D"},
        // 4049 FM5, radio_if 1: (1 600 000 + 532 800 + 400) / 800 = 2666 = 0x0A6A;
        // gain normal clears E5: 0x3D -> 0x1D; no port active
        {"4049 FM5 at 100.0 MHz", 45, 1600000, false, 0, "C2: 0A 6A 88 A4", "00 CC 90 1D"},
        // DTT761X, radio_if 2: (1 600 000 + 660 800 + 400) / 800 = 2826 = 0x0B0A;
        // the 41.3 MHz IF (E4..2 = 001) and gain normal: 0x05
        {"DTT761X at 100.0 MHz", 60, 1600000, false, 0, "C2: 0B 0A 88 39", "00 CC 90 05"},
        // VP27: 0xCE -> 0xC8; intercarrier clears B2
        {"VP27 at 100.0 MHz", 46, 1600000, false, 0, "C2: 08 A6 C8 A4", "00 C8 90 3D"},
        // FMD1216ME MK3: port 2 for FM high sensitivity, port 1 off for mono
        {"FMD1216ME MK3 at 100.0 MHz stereo", 63, 1600000, false, 0, "C2: 08 A6 80 19", "00 8C 90 3D"},
        {"FMD1216ME MK3 at 100.0 MHz mono", 63, 1600000, true, 0, "C2: 08 A6 80 19", "00 CC 30 3D"},
        // FE6600: its first band's 0xFE -> 0xF8
        {"FE6600 at 65.8 MHz", 72, 1052800, false, 0, "C2: 05 FA F8 A4", ""},
        // half a step rounds up: 1 600 400 + 171 200 + 400 = 2215 * 800
        {"FI1216 at 100.025 MHz", 5, 1600400, false, 0, "C2: 08 A7 88 A4", ""},
        {"FI1216 just below 100.025 MHz", 5, 1600399, false, 0, "C2: 08 A6 88 A4", ""},
    };
    for (const Worked& w : cases) {
        const KernelRadioTune got = SimpleSetRadioFreq(k[w.type], kTunerAddress7, w.units, w.mono, w.last_div);
        EXPECT_TRUE(got.fm) << w.what;
        EXPECT_EQ(Text(got.writes), w.writes) << w.what;
        EXPECT_EQ(got.tda9887 ? Hex({got.tda9887->begin(), got.tda9887->end()}) : "", w.tda9887) << w.what;
    }
    for (int none : {59, 61, 80, 85}) EXPECT_FALSE(SimpleSetRadioFreq(k[none], kTunerAddress7, 1600000, false, 0).fm);
    // tuner_stereo: the MK3 family's level 4, the default bit, the MK5's always
    EXPECT_TRUE(TunerStereo(38, 0x04));
    EXPECT_TRUE(TunerStereo(38, 0x14));
    EXPECT_FALSE(TunerStereo(38, 0x17));
    EXPECT_FALSE(TunerStereo(38, 0x10));
    EXPECT_TRUE(TunerStereo(63, 0x10));
    EXPECT_FALSE(TunerStereo(63, 0x04));
    EXPECT_TRUE(TunerStereo(79, 0x00));
    EXPECT_EQ(TunerSignal(0xFF), 57344);
    EXPECT_EQ(Mhz(MHz(65.8)), "65.80000 MHz");
    EXPECT_EQ(Mhz(1600399), "100.02493 MHz");
}

// ---------------------------------------------------------------------------
// Rastel's radio against the model.

TEST(KernelRadio, TheTypesWithFmAreTheKernels) {
    Findings f;
    int fm = 0;
    for (const KernelType* t : Analog(false)) {
        const TunerType* rastel = TunerTypeNumbered(t->number);
        if (!rastel) {
            f.Check(false, "type " + std::to_string(t->number) + " is missing");
            continue;
        }
        const bool kernel = SimpleSetRadioFreq(*t, kTunerAddress7, MHz(100.0), false, 0).fm;
        fm += kernel;
        f.Check(HasRadio(*rastel) == kernel, "type " + std::to_string(t->number) + " (" + t->name + "): the kernel " +
                                                 (kernel ? "has" : "has no") + " FM, Rastel " +
                                                 (HasRadio(*rastel) ? "has" : "has none"));
        if (!kernel) {
            const RadioTuning none = RadioWrites(*rastel, kTunerAddress8, MHz(100.0), std::uint16_t{1234});
            f.Check(none.Writes.empty() && none.Divider == 1234 && !Tda9887ForRadio(*rastel, false),
                    "type " + std::to_string(t->number) + " without FM is tuned to FM: " + Text(none.Writes));
        }
    }
    EXPECT_TRUE(f.lines.empty()) << f.Report();
    EXPECT_EQ(fm, 77) << "81 analog types, four without FM";
    std::uint32_t low = 0, high = 0;
    RadioRangeUnits(low, high);
    EXPECT_EQ(low, 65u * 16000);  // tuner-core's radio_range
    EXPECT_EQ(high, 108u * 16000);
}

// Each FM type at each frequency, tuned to from nothing sent yet.
TEST(KernelRadio, EveryFmTypeAtTheBandEdges) {
    Findings f;
    for (const KernelType* t : Analog(false)) {
        const TunerType* rastel = TunerTypeNumbered(t->number);
        if (!rastel || !HasRadio(*rastel)) continue;
        for (unsigned units : kFrequencies) {
            const KernelRadioTune want = SimpleSetRadioFreq(*t, kTunerAddress7, units, false, 0);
            const RadioTuning got = RadioWrites(*rastel, kTunerAddress8, units, std::nullopt);
            // The frequency the divider tunes: its steps less the IF the kernel added.
            const unsigned kernelIf = t->params[0].radio_if == 0   ? static_cast<unsigned>(10.7 * 16000)
                                      : t->params[0].radio_if == 1 ? static_cast<unsigned>(33.3 * 16000)
                                                                   : static_cast<unsigned>(41.3 * 16000);
            const unsigned tuned = static_cast<unsigned>(want.div) * 800 - kernelIf;
            f.Check(Text(got.Writes) == Text(want.writes) && got.Divider == want.div && got.Units == tuned &&
                        RadioIfUnits(*rastel) == kernelIf,
                    Case(*t, units) + ": kernel " + Text(want.writes) + " (divider " + std::to_string(want.div) +
                        ", tunes " + Mhz(tuned) + "), Rastel " + Text(got.Writes) + " (divider " +
                        std::to_string(got.Divider) + ", tunes " + Mhz(got.Units) + ")");
        }
    }
    EXPECT_TRUE(f.lines.empty()) << f.Report();
    EXPECT_EQ(f.cases, 77 * static_cast<long>(kFrequencies.size()));
    std::cout << "[ kernel   ] " << f.cases << " radio cases over 77 types\n";
}

// Tunes one after another, each with the divider the last one left: up and
// down across the bands, the same again, and from a television divider
// (the kernel's last_div is one for both).
TEST(KernelRadio, TuningDownOrdersTheBytesAsTheKernel) {
    const std::vector<unsigned> walk = {MHz(87.5),  MHz(108.0), MHz(87.5), MHz(87.5),  MHz(65.8), MHz(76.0),
                                        MHz(74.0),  MHz(100.0), MHz(99.95), MHz(100.0), MHz(100.025) - 1};
    Findings f;
    for (const KernelType* t : Analog(false)) {
        const TunerType* rastel = TunerTypeNumbered(t->number);
        if (!rastel || !HasRadio(*rastel)) continue;
        // 471.25 MHz of B/G television left 7540 + 623 behind.
        for (std::uint16_t start : {std::uint16_t{0}, std::uint16_t{8163}}) {
            std::uint16_t kernelLast = start;
            std::optional<std::uint16_t> rastelLast;
            if (start) rastelLast = start;
            for (std::size_t k = 0; k < walk.size(); ++k) {
                const KernelRadioTune want = SimpleSetRadioFreq(*t, kTunerAddress7, walk[k], false, kernelLast);
                const RadioTuning got = RadioWrites(*rastel, kTunerAddress8, walk[k], rastelLast);
                const std::string from = k ? " from " + Mhz(walk[k - 1]) : " first";
                f.Check(Text(got.Writes) == Text(want.writes) && got.Divider == want.div,
                        Case(*t, walk[k]) + from + " (last divider " + std::to_string(kernelLast) + "): kernel " +
                            Text(want.writes) + ", Rastel " + Text(got.Writes));
                kernelLast = want.div;
                rastelLast = got.Divider;
            }
        }
    }
    EXPECT_TRUE(f.lines.empty()) << f.Report();
    EXPECT_EQ(f.cases, 77 * 2 * static_cast<long>(walk.size()));
}

TEST(KernelRadio, TheTda9887BytesForStereoAndMono) {
    Findings f;
    int withTda = 0;
    for (const KernelType* t : Analog(false)) {
        const TunerType* rastel = TunerTypeNumbered(t->number);
        if (!rastel || !HasRadio(*rastel)) continue;
        for (bool mono : {false, true}) {
            const KernelRadioTune want = SimpleSetRadioFreq(*t, kTunerAddress7, MHz(100.0), mono, 0);
            const std::optional<Tda9887Bytes> got = Tda9887ForRadio(*rastel, mono);
            const std::string w = want.tda9887 ? Hex({want.tda9887->begin(), want.tda9887->end()}) : "none";
            const std::string g = got ? Hex({0x00, got->B, got->C, got->E}) : "none";
            f.Check(g == w, "type " + std::to_string(t->number) + " (" + t->name + ") " + (mono ? "mono" : "stereo") +
                                ": kernel's TDA9887 " + w + ", Rastel's " + g);
            withTda += !mono && want.tda9887;
        }
    }
    EXPECT_TRUE(f.lines.empty()) << f.Report();
    EXPECT_EQ(withTda, 13) << "the FM types whose parameters have has_tda9887";
}

// Every status byte for every FM type, and a table of the families' cases.
TEST(KernelRadio, TheStatusByteAsTunerSimpleReadsIt) {
    Findings f;
    for (const KernelType* t : Analog(false)) {
        const TunerType* rastel = TunerTypeNumbered(t->number);
        if (!rastel || !HasRadio(*rastel)) continue;
        for (int status = 0; status < 256; ++status) {
            const RadioStatus got = DecodeRadioStatus(*rastel, static_cast<std::uint8_t>(status));
            const bool stereo = TunerStereo(t->number, status);
            const int signal = TunerSignal(status);
            f.Check(got.Stereo == stereo && got.V4l2Signal == signal && got.Signal == signal >> 13,
                    "type " + std::to_string(t->number) + " status " + Hex({static_cast<std::uint8_t>(status)}) +
                        ": kernel " + (stereo ? "stereo" : "mono") + " signal " + std::to_string(signal) +
                        ", Rastel " + (got.Stereo ? "stereo" : "mono") + " signal " + std::to_string(got.V4l2Signal));
        }
    }
    EXPECT_TRUE(f.lines.empty()) << f.Report();
    EXPECT_EQ(f.cases, 77 * 256);

    struct Family {
        const char* what;
        int type;
        std::uint8_t status;
        int signal;
        bool stereo;
    } cases[] = {
        {"MK3 family: level 4 is stereo", 38, 0x04, 4, true},
        {"MK3 family: level 4 with bit 4", 43, 0x14, 4, true},
        {"MK3 family: full level is mono", 47, 0x07, 7, false},
        {"MK3 family: bit 4 alone is mono", 51, 0x10, 0, false},
        {"MK3 family: the locked bit beside", 77, 0x44, 4, true},
        {"default: bit 4 is stereo", 63, 0x17, 7, true},
        {"default: level 4 is mono", 78, 0x04, 4, false},
        {"default: FI1216", 5, 0x13, 3, true},
        {"FM1216 MK5: always stereo", 79, 0x00, 0, true},
        {"FM1216 MK5: at full level", 79, 0x07, 7, true},
    };
    for (const Family& c : cases) {
        const RadioStatus got = DecodeRadioStatus(*TunerTypeNumbered(c.type), c.status);
        EXPECT_EQ(got.Signal, c.signal) << c.what;
        EXPECT_EQ(got.V4l2Signal, c.signal << 13) << c.what;
        EXPECT_EQ(got.Stereo, c.stereo) << c.what;
        EXPECT_EQ(TunerStereo(c.type, c.status), c.stereo) << c.what << " (the model)";
    }
}

TEST(KernelRadio, TheTda9887AfcInItsSteps) {
    struct Afc {
        std::uint8_t read;
        int hz;
    } cases[] = {
        {0x00, -12500},  {0x02, -37500},  {0x06, -87500}, {0x0E, -187500}, {0x10, 187500},
        {0x18, 87500},   {0x1E, 12500},   {0xE1, -12500}, {0xFF, 12500},
    };
    for (const Afc& c : cases) EXPECT_EQ(Tda9887RadioAfcHz(c.read), c.hz) << Hex({c.read});
}

}  // namespace
}  // namespace rastel
