// Rastel's table of the kernel's analog tuner types, held against the kernel
// itself: a transcription of tuner-types.c (data/kernel_tuner_types.txt,
// checked against the installed kernel module by kernel_tuner_types_module.py)
// and a model of what tuner-simple.c and tda9887.c send for it, written from
// the kernel's code and nothing of Rastel's. Every expected byte below comes
// from that model.
#include <linux/videodev2.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kernel_tuner_fixture.h"
#include "tuner/tuner_types.h"

namespace rastel {
namespace {

using namespace kernel_fixture;

// ---------------------------------------------------------------------------
// The standards, as the V4L2 standard sets the header says each stands for.

struct Standard {
    // rastel is the value handed to Rastel's own functions, name appears only in failure messages,
    // and set is the V4L2 mask handed to the kernel model for the same standard.
    TvStandard rastel;
    const char* name;
    v4l2_std_id set;
};
// One entry per Rastel standard. The standards test compares this array's size with kTvStandards,
// so a standard added on one side alone fails there.
constexpr Standard kStandards[] = {
    {TvStandard::BG, "B/G", V4L2_STD_PAL_BG},          {TvStandard::DK, "D/K", V4L2_STD_PAL_DK},
    {TvStandard::I, "I", V4L2_STD_PAL_I},              {TvStandard::L, "L", V4L2_STD_SECAM_L},
    {TvStandard::Lprime, "L'", V4L2_STD_SECAM_LC},     {TvStandard::M, "M", V4L2_STD_NTSC_M},
    // N is Argentina's PAL-Nc: with the kernel's plain PAL-N the TDA9887
    // would be set for B/G's 38.9 MHz beside the tuner's 45.75.
    {TvStandard::N, "N", V4L2_STD_PAL_Nc},             {TvStandard::NtscJ, "NTSC-J", V4L2_STD_NTSC_M_JP},
};

// ---------------------------------------------------------------------------
// The model: tuner-simple.c's simple_set_tv_freq with simple_std_setup and
// simple_post_tune, offset=0 and no atv_input, and tda9887.c's
// tda9887_configure for the configuration it is handed. Addresses are the
// kernel's 7-bit ones.

// include/media/tuner.h
constexpr int TUNER_PHILIPS_SECAM = 3;
// Type numbers that the model's switches in simple_std_setup and simple_post_tune act on. They are
// compared with KernelType::number, so each must be the number the transcribed table gives that
// tuner.
constexpr int TUNER_TEMIC_4046FM5 = 22;
constexpr int TUNER_PHILIPS_FQ1216ME = 24;
constexpr int TUNER_PHILIPS_FCV1236D = 42;
constexpr int TUNER_MICROTUNE_4042FI5 = 49;
constexpr int TUNER_LG_TDVS_H06XF = 64;
constexpr int TUNER_PHILIPS_TUV1236D = 68;
constexpr int TUNER_PHILIPS_FQ1216LME_MK3 = 80;

// Bits of the configuration word that the model's TDA9887 setup builds and Tda9887Configure reads
// back.
constexpr unsigned TDA9887_PORT1_INACTIVE = 1 << 1;
constexpr unsigned TDA9887_PORT2_INACTIVE = 1 << 2;
constexpr unsigned TDA9887_QSS = 1 << 3;
constexpr unsigned TDA9887_INTERCARRIER = 1 << 4;
constexpr unsigned TDA9887_PORT1_ACTIVE = 1 << 5;
constexpr unsigned TDA9887_PORT2_ACTIVE = 1 << 6;
constexpr unsigned TDA9887_INTERCARRIER_NTSC = 1 << 7;
constexpr unsigned TDA9887_TOP_SET = 1 << 13;
// TOP is stored as 16 plus the signed offset, in five bits at bit 8. For example, -3 gives 13, so
// 0x0D00 plus TOP_SET, and Tda9887Configure later extracts the 0x0D with (config >> 8) & 0x1f.
constexpr unsigned TDA9887_TOP(int top) { return TDA9887_TOP_SET | (((16 + top) & 0x1f) << 8); }
// The two deemphasis bits hold one of three values; zero means the norm's default stands.
constexpr unsigned TDA9887_DEEMPHASIS_MASK = 3 << 16;
constexpr unsigned TDA9887_DEEMPHASIS_NONE = 1 << 16;
constexpr unsigned TDA9887_DEEMPHASIS_50 = 2 << 16;
constexpr unsigned TDA9887_DEEMPHASIS_75 = 3 << 16;
constexpr unsigned TDA9887_AUTOMUTE = 1 << 18;
constexpr unsigned TDA9887_GATING_18 = 1 << 19;

// tda9887.c
constexpr std::uint8_t cAutoMuteFmActive = 0x02, cIntercarrier = 0x00, cQSS = 0x04, cPositiveAmTV = 0x00,
                       cNegativeFmTV = 0x10, cOutputPort1Inactive = 0x40, cOutputPort2Inactive = 0x80;
// Bits of the C byte. Deemphasis is 0x20 for on and 0x40 for 50 µs, and the low five bits hold
// TOP.
constexpr std::uint8_t cDeemphasisOFF = 0x00, cDeemphasisON = 0x20, cDeemphasis75 = 0x00, cDeemphasis50 = 0x40,
                       cTopMask = 0x1f, cTopDefault = 0x10;
// Bits of the E byte: audio IF in the low two bits, video IF in bits 2 to 4, and 0x40 for 36%
// gating.
constexpr std::uint8_t cAudioIF_4_5 = 0x00, cAudioIF_5_5 = 0x01, cAudioIF_6_0 = 0x02, cAudioIF_6_5 = 0x03,
                       cVideoIF_58_75 = 0x00, cVideoIF_45_75 = 0x04, cVideoIF_38_90 = 0x08, cVideoIF_33_90 = 0x10,
                       cGating_36 = 0x40;
// One TDA9887 norm. std is matched by any shared bit, and b, c and e are the defaults before the
// configuration is applied.
struct TvNorm {
    v4l2_std_id std;
    std::uint8_t b, c, e;
};
// Order matters, because the first entry sharing any bit with the standard wins. PAL-N lands in
// the first (B/G/H/N) entry and PAL-Nc in the fourth, so the two get 38.9 and 45.75 MHz video IFs.
constexpr TvNorm kTvNorms[] = {
    {V4L2_STD_PAL_BG | V4L2_STD_PAL_H | V4L2_STD_PAL_N, cNegativeFmTV | cQSS, cDeemphasisON | cDeemphasis50 | cTopDefault,
     cGating_36 | cAudioIF_5_5 | cVideoIF_38_90},
    {V4L2_STD_PAL_I, cNegativeFmTV | cQSS, cDeemphasisON | cDeemphasis50 | cTopDefault,
     cGating_36 | cAudioIF_6_0 | cVideoIF_38_90},
    {V4L2_STD_PAL_DK, cNegativeFmTV | cQSS, cDeemphasisON | cDeemphasis50 | cTopDefault,
     cGating_36 | cAudioIF_6_5 | cVideoIF_38_90},
    {V4L2_STD_PAL_M | V4L2_STD_PAL_Nc, cNegativeFmTV | cQSS, cDeemphasisON | cDeemphasis75 | cTopDefault,
     cGating_36 | cAudioIF_4_5 | cVideoIF_45_75},
    {V4L2_STD_SECAM_B | V4L2_STD_SECAM_G | V4L2_STD_SECAM_H, cNegativeFmTV | cQSS, cTopDefault,
     cAudioIF_5_5 | cVideoIF_38_90},
    {V4L2_STD_SECAM_L, cPositiveAmTV | cQSS, cTopDefault, cGating_36 | cAudioIF_6_5 | cVideoIF_38_90},
    {V4L2_STD_SECAM_LC, cOutputPort2Inactive | cPositiveAmTV | cQSS, cTopDefault,
     cGating_36 | cAudioIF_6_5 | cVideoIF_33_90},
    {V4L2_STD_SECAM_DK, cNegativeFmTV | cQSS, cDeemphasisON | cDeemphasis50 | cTopDefault,
     cGating_36 | cAudioIF_6_5 | cVideoIF_38_90},
    {V4L2_STD_NTSC_M | V4L2_STD_NTSC_M_KR, cNegativeFmTV | cQSS, cDeemphasisON | cDeemphasis75 | cTopDefault,
     cGating_36 | cAudioIF_4_5 | cVideoIF_45_75},
    {V4L2_STD_NTSC_M_JP, cNegativeFmTV | cQSS, cDeemphasisON | cDeemphasis50 | cTopDefault,
     cGating_36 | cAudioIF_4_5 | cVideoIF_58_75},
};

// tda9887_configure in television mode, not in standby, the module's
// port1=, port2=, qss= and adjust= unset: B, C, E. Nothing when no norm
// matches (the kernel then writes zeros with the ports inactive).
std::optional<std::array<std::uint8_t, 3>> Tda9887Configure(v4l2_std_id std, unsigned config) {
    // Linear search for the first norm that overlaps the requested set.
    const TvNorm* norm = nullptr;
    for (const TvNorm& n : kTvNorms) {
        if (n.std & std) {
            norm = &n;
            break;
        }
    }
    // No overlapping norm means no TDA9887 bytes are modelled, and SimpleSetTvFreq then leaves
    // out.tda9887 empty.
    if (!norm) return std::nullopt;
    std::uint8_t b = norm->b, c = norm->c, e = norm->e;
    // Both outputs start inactive. Only an ACTIVE flag in config clears them, and an INACTIVE flag
    // checked after it sets them again, so inactive wins when both are given.
    b |= cOutputPort1Inactive;
    b |= cOutputPort2Inactive;
    // tda9887_do_config
    if (config & TDA9887_PORT1_ACTIVE) b &= ~cOutputPort1Inactive;
    if (config & TDA9887_PORT1_INACTIVE) b |= cOutputPort1Inactive;
    if (config & TDA9887_PORT2_ACTIVE) b &= ~cOutputPort2Inactive;
    if (config & TDA9887_PORT2_INACTIVE) b |= cOutputPort2Inactive;
    // INTERCARRIER is tested after QSS, so it wins if both are set. For VP27 at M, the norm's B of
    // 0x14 becomes 0xD4 with both ports inactive, then 0xD0 once intercarrier clears 0x04.
    if (config & TDA9887_QSS) b |= cQSS;
    if (config & TDA9887_INTERCARRIER) b &= ~cQSS;
    if (config & TDA9887_AUTOMUTE) b |= cAutoMuteFmActive;
    // The deemphasis bits are touched only when the configuration names one of the three values.
    // Both 0x20 and 0x40 are cleared first, so "none" leaves deemphasis off even on a norm whose
    // default has it on.
    if (config & TDA9887_DEEMPHASIS_MASK) {
        c &= ~0x60;
        switch (config & TDA9887_DEEMPHASIS_MASK) {
        case TDA9887_DEEMPHASIS_NONE: c |= cDeemphasisOFF; break;
        case TDA9887_DEEMPHASIS_50: c |= cDeemphasisON | cDeemphasis50; break;
        case TDA9887_DEEMPHASIS_75: c |= cDeemphasisON | cDeemphasis75; break;
        }
    }
    // TOP replaces only C's low five bits. For VP27 at M, the NTSC norm's C of 0x30 keeps 0x20 and
    // gains 0x0D, giving the 2D the worked case expects.
    if (config & TDA9887_TOP_SET) {
        c &= ~cTopMask;
        c |= (config >> 8) & cTopMask;
    }
    // The NTSC intercarrier flag clears QSS only when the standard has an NTSC bit. For other
    // standards it is ignored.
    if ((config & TDA9887_INTERCARRIER_NTSC) && (std & V4L2_STD_NTSC)) b &= ~cQSS;
    // For the 4049 at L, E starts as 0x40|0x03|0x08 = 0x4B, and 18% gating drops it to 0x0B.
    if (config & TDA9887_GATING_18) e &= ~cGating_36;
    return std::array<std::uint8_t, 3>{b, c, e};
}

// Result of one modelled tune. Tests compare writes, divider, band index and clamped frequency
// with Rastel's TvTuning.
struct KernelTune {
    std::vector<Write> writes;  // in the order sent, but for the TDA9887's
    std::uint16_t div = 0;      // priv->last_div afterwards
    int band = 0;               // simple_config_lookup's i
    unsigned frequency = 0;     // params->frequency after the lookup's clamp
    std::optional<std::array<std::uint8_t, 4>> tda9887;  // its write: sub-address 0, B, C, E
};

// Picks the first parameter set of the wanted kind, or else the first set of any kind. A type with
// no SECAM set therefore tunes L' with its first set, PAL or NTSC. Assumes params is not empty.
const KernelParams& SimpleTunerParams(const KernelType& t, Kind desired) {
    for (const KernelParams& p : t.params)
        if (p.kind == desired) return p;
    return t.params[0];
}

// last_div is the divider of the previous tune; 0 stands for nothing tuned yet. Writes are
// collected rather than sent, and the TDA9887 write is kept apart in out.tda9887.
KernelTune SimpleSetTvFreq(const KernelType& t, std::uint8_t addr7, unsigned frequency, v4l2_std_id std,
                           std::uint16_t last_div) {
    KernelTune out;
    // IFPCoff is the picture IF in 62.5 kHz units, added to the frequency to form the divider. For
    // example, 732 is 16 × 45.75 MHz. desired_type selects which parameter set's bands are used.
    int IFPCoff = 0;
    Kind desired_type = Kind::Pal;
    if (std == V4L2_STD_NTSC_M_JP) {
        IFPCoff = 940;
        desired_type = Kind::Ntsc;
    } else if ((std & V4L2_STD_MN) && !(std & ~V4L2_STD_MN)) {
        IFPCoff = 732;
        desired_type = Kind::Ntsc;
    } else if (std == V4L2_STD_SECAM_LC) {
        IFPCoff = 543;
        desired_type = Kind::Secam;
    } else {
        IFPCoff = 623;
        desired_type = Kind::Pal;
    }
    const KernelParams& t_params = SimpleTunerParams(t, desired_type);

    // simple_config_lookup
    std::size_t i = 0;
    // i ends at the first band whose limit is at or above the frequency. A limit is inclusive, so
    // a frequency equal to the limit stays in that band.
    for (i = 0; i < t_params.ranges.size(); i++) {
        if (frequency > t_params.ranges[i].limit) continue;
        break;
    }
    // Above every band, the frequency is clamped to the top limit and i stays on the last band.
    // FM1216 MK5 at 14400 becomes 13824, and the divider becomes 13824 + 623 = 14447 = 0x386F.
    // Assumes at least one band.
    if (i == t_params.ranges.size()) frequency = t_params.ranges[--i].limit;
    std::uint8_t config = t_params.ranges[i].config;
    std::uint8_t cb = t_params.ranges[i].cb;

    // Truncated to 16 bits. Only 15 of them are sent, since the high byte is masked with 0x7f
    // below.
    const std::uint16_t div = static_cast<std::uint16_t>(frequency + IFPCoff);

    // simple_std_setup
    switch (t.number) {
    // Only the low two bits of cb change, so the band bits above them survive. L is tested before
    // L', and anything else counts as B/G.
    case TUNER_PHILIPS_SECAM:
        cb &= ~0x03;
        if (std & V4L2_STD_SECAM_L)
            cb |= 0x03;  // PHILIPS_MF_SET_STD_L
        else if (std & V4L2_STD_SECAM_LC)
            cb |= 0x02;  // PHILIPS_MF_SET_STD_LC
        else
            cb |= 0x01;  // PHILIPS_MF_SET_STD_BG
        break;
    // The low nibble is cleared even when no branch matches. NTSC or L' therefore send 0 there.
    case TUNER_TEMIC_4046FM5:
        cb &= ~0x0f;
        if (std & V4L2_STD_PAL_BG)
            cb |= 0x0c;  // TEMIC_SET_PAL_BG
        else if (std & V4L2_STD_PAL_I)
            cb |= 0x05;  // TEMIC_SET_PAL_I
        else if (std & V4L2_STD_PAL_DK)
            cb |= 0x09;  // TEMIC_SET_PAL_DK
        else if (std & V4L2_STD_SECAM_L)
            cb |= 0x0a;  // TEMIC_SET_PAL_L
        break;
    case TUNER_PHILIPS_FQ1216ME:
        cb &= ~0x0f;
        if (std & (V4L2_STD_PAL_BG | V4L2_STD_PAL_DK))
            cb |= 0x09;  // PHILIPS_SET_PAL_BGDK
        else if (std & V4L2_STD_PAL_I)
            cb |= 0x01;  // PHILIPS_SET_PAL_I
        else if (std & V4L2_STD_SECAM_L)
            cb |= 0x0b;  // PHILIPS_SET_PAL_L
        break;
    // Bit 1 is set for every analog standard. Only an ATSC bit in the set leaves it clear.
    case TUNER_PHILIPS_FCV1236D:
        cb &= ~0x03;
        if (!(std & V4L2_STD_ATSC)) cb |= 2;
        break;
    // The charge-pump bit goes into the first write only. simple_post_tune clears it again for the
    // repeat.
    case TUNER_MICROTUNE_4042FI5:
        config |= 0x40;  // TUNER_CHARGE_PUMP
        break;
    // Two register writes to the device at 7-bit 0x0a go ahead of the tuner's own bytes. ATSC
    // switches cb bit 6 and the first register's value, and for M both stay as given.
    case TUNER_PHILIPS_TUV1236D: {
        std::uint8_t buffer[4] = {0x14, 0x00, 0x17, 0x00};
        cb &= ~0x40;
        if (std & V4L2_STD_ATSC) {
            cb |= 0x40;
            buffer[1] = 0x04;
        }
        out.writes.push_back({0x0a, {buffer[0], buffer[1]}});
        out.writes.push_back({0x0a, {buffer[2], buffer[3]}});
        break;
    }
    }

    std::vector<std::uint8_t> buffer(4);
    // Control bytes go first only for a type that asks for it and only when tuning downwards. A
    // last_div of 0 can never be larger, so a first tune always sends the divider first. FI1216
    // from 3427 down to 2692 gives 3315, and so 8E A0 0C F3.
    if (t_params.cb_first_if_lower_freq && div < last_div) {
        buffer = {config, cb, static_cast<std::uint8_t>((div >> 8) & 0x7f), static_cast<std::uint8_t>(div & 0xff)};
    } else {
        buffer = {static_cast<std::uint8_t>((div >> 8) & 0x7f), static_cast<std::uint8_t>(div & 0xff), config, cb};
    }

    // Builds the configuration word that tuner-simple passes to the TDA9887, from the chosen
    // parameter set and the band index i.
    if (t_params.has_tda9887) {
        unsigned tda_config = 0;
        // True only for L, L' or both with no other bit. A set mixing in other standards takes the
        // ordinary TOP values.
        const bool is_secam_l = (std & (V4L2_STD_SECAM_L | V4L2_STD_SECAM_LC)) &&
                                !(std & ~(V4L2_STD_SECAM_L | V4L2_STD_SECAM_LC));
        // For L' alone, each port's inversion flag flips the active setting. An inverted port that
        // is otherwise active stays inactive, as the FM1216ME MK3 case shows for port 2.
        if (std == V4L2_STD_SECAM_LC) {
            if (t_params.port1_active ^ t_params.port1_invert_for_secam_lc) tda_config |= TDA9887_PORT1_ACTIVE;
            if (t_params.port2_active ^ t_params.port2_invert_for_secam_lc) tda_config |= TDA9887_PORT2_ACTIVE;
        } else {
            if (t_params.port1_active) tda_config |= TDA9887_PORT1_ACTIVE;
            if (t_params.port2_active) tda_config |= TDA9887_PORT2_ACTIVE;
        }
        if (t_params.intercarrier_mode) tda_config |= TDA9887_INTERCARRIER;
        // A zero TOP value means none. The chain therefore falls through: band 0 without a low
        // value goes straight to the high value and skips the mid one, and bands 2 and up only
        // ever use the high value.
        if (is_secam_l) {
            if (i == 0 && t_params.default_top_secam_low)
                tda_config |= TDA9887_TOP(t_params.default_top_secam_low);
            else if (i == 1 && t_params.default_top_secam_mid)
                tda_config |= TDA9887_TOP(t_params.default_top_secam_mid);
            else if (t_params.default_top_secam_high)
                tda_config |= TDA9887_TOP(t_params.default_top_secam_high);
        } else {
            if (i == 0 && t_params.default_top_low)
                tda_config |= TDA9887_TOP(t_params.default_top_low);
            else if (i == 1 && t_params.default_top_mid)
                tda_config |= TDA9887_TOP(t_params.default_top_mid);
            else if (t_params.default_top_high)
                tda_config |= TDA9887_TOP(t_params.default_top_high);
        }
        if (t_params.default_pll_gating_18) tda_config |= TDA9887_GATING_18;
        // Sub-address 0 goes before B, C and E. When no norm matches, there is no TDA9887 write at
        // all.
        if (const auto bce = Tda9887Configure(std, tda_config))
            out.tda9887 = std::array<std::uint8_t, 4>{0x00, (*bce)[0], (*bce)[1], (*bce)[2]};
    }

    // The tuner's four bytes follow any TUV1236D register writes and come before the post-tune
    // writes.
    out.writes.push_back({addr7, buffer});

    // simple_post_tune
    const auto aux = [&](std::uint8_t byte) {
        out.writes.push_back({addr7, {static_cast<std::uint8_t>((config & ~0x38) | 0x18), byte}});
    };
    switch (t.number) {
    case TUNER_LG_TDVS_H06XF: aux(0x20); break;
    case TUNER_PHILIPS_FQ1216LME_MK3: aux(0x60); break;
    // The bytes go again, divider first whatever the order of the first write, with charge pump
    // off. A config of 0xCE becomes 0x8E, as in the 4042 FI5 case.
    case TUNER_MICROTUNE_4042FI5:
        // Once the status byte reads locked (the kernel gives it a jiffy, and
        // writes nothing more when it does not lock).
        config &= ~0x40;
        out.writes.push_back({addr7,
                              {static_cast<std::uint8_t>((div >> 8) & 0x7f), static_cast<std::uint8_t>(div & 0xff),
                               config, cb}});
        break;
    }

    // div and band come from before the post-tune writes. frequency is the clamped one, so a
    // caller can see the clamp.
    out.div = div;
    out.band = static_cast<int>(i);
    out.frequency = frequency;
    return out;
}


// 62.5 kHz units as MHz with four decimals, without the locale.
std::string Mhz(unsigned units) {
    // Each unit is 1/16 MHz, and a remainder times 625 gives four decimals. 2804 gives 175
    // remainder 4, so "175.2500 MHz". A remainder of 1 gives 625, padded to "0625", and a
    // remainder of 0 gives "0000".
    const unsigned frac = units % 16 * 625;
    std::string f = std::to_string(frac);
    return std::to_string(units / 16) + "." + std::string(4 - f.size(), '0') + f + " MHz";
}

// Names a type, a frequency and a standard the same way in every failure message.
std::string Case(const KernelType& t, const Standard& s, unsigned units) {
    return "type " + std::to_string(t.number) + " (" + t.name + ") at " + std::to_string(units) + " (" + Mhz(units) +
           "), standard " + s.name;
}


// The frequencies every band is tried at: one inside, its limit, one step
// above; and tuner-core's own ends (44 and 958 MHz), where the top band's
// clamp shows for a type whose table ends below 958.
std::vector<unsigned> Frequencies(const KernelParams& p) {
    // Each band gives three frequencies: the midpoint from the previous limit plus one, the limit,
    // and one above. Adding the two ends gives 2 + 3n, for example 11 for three bands. The band
    // test's lower bound counts on that many per type and standard.
    std::vector<unsigned> f = {44 * 16, 958 * 16};
    unsigned lower = 44 * 16;
    for (const KernelBand& b : p.ranges) {
        f.push_back((lower + b.limit) / 2);
        f.push_back(b.limit);
        f.push_back(b.limit + 1u);
        lower = b.limit + 1u;
    }
    return f;
}

// Matches SimpleSetTvFreq's choice of parameter set, so the frequencies walked are the bands that
// the model will actually look up.
const KernelParams& ParamsOf(const KernelType& t, v4l2_std_id set) {
    // The same choice simple_set_tv_freq makes.
    Kind kind = Kind::Pal;
    if (set == V4L2_STD_NTSC_M_JP || ((set & V4L2_STD_MN) && !(set & ~V4L2_STD_MN)))
        kind = Kind::Ntsc;
    else if (set == V4L2_STD_SECAM_LC)
        kind = Kind::Secam;
    return SimpleTunerParams(t, kind);
}

// ---------------------------------------------------------------------------
// The fixture and the model, checked by hand against the kernel's code.

TEST(KernelTunerModel, TheTranscriptionHasEveryTypeOfTheKernel) {
    // The counts hold together: 81 driven types plus 13 refused ones give the 94 numbered 0 to 93.
    const auto& table = KernelTable();
    ASSERT_EQ(table.size(), 94u) << "types 0 to 93 of include/media/tuner.h";
    EXPECT_EQ(table.front().number, 0);
    EXPECT_EQ(table.back().number, 93);
    EXPECT_EQ(Analog(false).size(), 81u);
    std::set<std::string> refused;
    for (const KernelType* t : Analog(true)) refused.insert(std::to_string(t->number) + " " + t->why);
    EXPECT_EQ(refused, (std::set<std::string>{"4 absent", "33 other-driver", "54 other-driver", "62 other-driver",
                                              "71 other-driver", "74 other-driver", "75 other-driver",
                                              "76 other-driver", "82 digital-only", "83 other-driver",
                                              "87 other-driver", "88 other-driver", "92 other-driver"}));
    // Limits as the compiler makes them of the kernel's doubles.
    EXPECT_EQ(table[5].params[0].ranges[0].limit, 2692);   // 16 * 168.25
    EXPECT_EQ(table[5].params[0].ranges[2].limit, 15999);  // 16 * 999.99, truncated
    EXPECT_EQ(table[93].params[0].ranges[0].limit, 2578);  // 16 * 161.15
    EXPECT_EQ(table[70].params[0].ranges[1].cb, 0x06);     // 0x02 + 4
    EXPECT_EQ(table[38].params[0].default_top_secam_high, -2);
    EXPECT_EQ(table[67].params[1].iffreq, 578);  // 16 * 36.166667
}

TEST(KernelTunerModel, WorkedByHandFromTheKernelsCode) {
    const auto& k = KernelTable();
    // One hand-traced tune. writes and tda9887 use the Text and Hex forms of the fixture, so the
    // expected strings show addresses as sent on the bus.
    struct Worked {
        const char* what;
        int type;
        unsigned units;
        v4l2_std_id std;
        std::uint16_t last_div;
        std::string writes;
        std::string tda9887;  // "" for none
        int band;
    } cases[] = {
        // (2804 + 623) = 3427 = 0x0D63; 2804 > 2692 (168.25) so the middle band
        {"FI1216 at 175.25 MHz B/G", 5, 2804, V4L2_STD_PAL_BG, 0, "C2: 0D 63 8E 90", "", 1},
        {"FI1216 down to 168.25 MHz: control first", 5, 2692, V4L2_STD_PAL_BG, 3427, "C2: 8E A0 0C F3", "", 0},
        {"FI1216 up again: divider first", 5, 2804, V4L2_STD_PAL_BG, 3315, "C2: 0D 63 8E 90", "", 1},
        {"Temic PAL (no cb first) down", 0, 2244, V4L2_STD_PAL_BG, 9999, "C2: 0B 33 8E 02", "", 0},
        // FI1216MF: L sets 3, L' 2 and the 33.95 MHz IF: 2804 + 543 = 0x0D13
        {"FI1216MF at 175.25 MHz L", 3, 2804, V4L2_STD_SECAM_L, 0, "C2: 0D 63 8E 97", "", 1},
        {"FI1216MF at 175.25 MHz L'", 3, 2804, V4L2_STD_SECAM_LC, 0, "C2: 0D 13 8E 96", "", 1},
        {"FI1216MF at 175.25 MHz B/G", 3, 2804, V4L2_STD_PAL_BG, 0, "C2: 0D 63 8E 95", "", 1},
        // Temic 4046 FM5: low nibble 5 for I
        {"4046 FM5 at 62.25 MHz I", 22, 996, V4L2_STD_PAL_I, 0, "C2: 06 53 8E A5", "", 0},
        // FQ1216ME: no case for L', the nibble is cleared
        {"FQ1216ME at 471.25 MHz L'", 24, 7540, V4L2_STD_SECAM_LC, 0, "C2: 1F 93 8E 30", "00 84 10 53", 2},
        // FM1216ME MK3 at 471.25 MHz L': no SECAM params, so the PAL ones; the
        // top band; port 2 inverted for L' so left inactive; TOP -2 (14)
        {"FM1216ME MK3 at 471.25 MHz L'", 38, 7540, V4L2_STD_SECAM_LC, 0, "C2: 1F 93 8E 04", "00 84 0E 53", 2},
        // L in the low band: no secam_low, so the else-if reaches secam_high
        {"FM1216ME MK3 at 62.25 MHz L", 38, 996, V4L2_STD_SECAM_L, 0, "C2: 06 53 8E 01", "00 04 0E 4B", 0},
        {"FM1216ME MK3 at 62.25 MHz B/G", 38, 996, V4L2_STD_PAL_BG, 0, "C2: 06 53 8E 01", "00 14 70 49", 0},
        // VP27: intercarrier, ports left inactive, TOP -3 (13)
        {"VP27 at 61.25 MHz M", 46, 980, V4L2_STD_NTSC_M, 0, "C2: 06 B0 CE 01", "00 D0 2D 44", 0},
        // Microtune 4049: gating 18 clears E6; no port active
        {"4049 FM5 at 175.25 MHz L", 45, 2804, V4L2_STD_SECAM_L, 0, "C2: 0D 63 8E 90", "00 C4 10 0B", 1},
        // PAL-N takes the 45.75 MHz IF but the TDA9887's PAL-BGHN norm
        {"DTT761X at 61.25 MHz N", 60, 980, V4L2_STD_PAL_N, 0, "C2: 06 B0 8E 39", "00 D4 70 49", 0},
        {"Sony PK467Z at 91.25 MHz NTSC-J", 90, 1460, V4L2_STD_NTSC_M_JP, 0, "C2: 09 60 C6 01", "", 0},
        // FM1216 MK5 ends at 864 MHz: 900 MHz is clamped to 13824
        {"FM1216 MK5 at 900 MHz", 79, 14400, V4L2_STD_PAL_BG, 0, "C2: 38 6F CE 04", "00 14 70 49", 2},
        // the aux byte: (0x8e & ~0x38) | 0x18
        {"FQ1216LME MK3 at 175.25 MHz", 80, 2804, V4L2_STD_PAL_BG, 0, "C2: 0D 63 8E 02; C2: 9E 60", "00 14 74 49", 1},
        {"TDVS-H06xF at 61.25 MHz M", 64, 980, V4L2_STD_NTSC_M, 0, "C2: 06 B0 8E 01; C2: 9E 20", "", 0},
        {"TUV1236D at 61.25 MHz M", 68, 980, V4L2_STD_NTSC_M, 0, "14: 14 00; 14: 17 00; C2: 06 B0 CE 01", "", 0},
        {"4042 FI5 at 61.25 MHz M", 49, 980, V4L2_STD_NTSC_M, 0, "C2: 06 B0 CE A2; C2: 06 B0 8E A2", "", 0},
        // LG TALN: NTSC first, so L' (no SECAM params) takes the NTSC ranges
        {"LG TALN at 140 MHz L'", 66, 2240, V4L2_STD_SECAM_LC, 0, "C2: 0A DF 8E 02", "", 1},
        {"LG TALN at 140 MHz B/G", 66, 2240, V4L2_STD_PAL_BG, 0, "C2: 0B 2F 8E 01", "", 0},
    };
    // Each case tunes with its own last_div. The order of cases does not matter.
    for (const Worked& w : cases) {
        const KernelTune got = SimpleSetTvFreq(k[w.type], kTunerAddress7, w.units, w.std, w.last_div);
        EXPECT_EQ(Text(got.writes), w.writes) << w.what;
        EXPECT_EQ(got.tda9887 ? Hex({got.tda9887->begin(), got.tda9887->end()}) : "", w.tda9887) << w.what;
        EXPECT_EQ(got.band, w.band) << w.what;
    }
}

// ---------------------------------------------------------------------------
// Rastel's table against the model.

TEST(KernelTunerTypes, EveryAnalogTypeIsThereByItsNumberAndName) {
    // Findings gathers every failure so that one run reports all of them. f.cases counts the
    // checks made.
    Findings f;
    std::set<const TunerType*> mine;
    for (const KernelType* t : Analog(false)) {
        const std::string number = std::to_string(t->number);
        const TunerType* byNumber = TunerTypeNumbered(t->number);
        f.Check(byNumber != nullptr, "type " + number + " (" + t->name + ") is missing");
        const TunerTypeLookup n = FindTunerType(number);
        // The decimal number, as text, must find the same entry as the numeric lookup, with no
        // error.
        f.Check(n.Type == byNumber && n.Error.empty(), "\"" + number + "\" does not find type " + number + ": " + n.Error);
        const TunerTypeLookup m = FindTunerType(t->name);
        f.Check(m.Type == byNumber && m.Error.empty(),
                "the kernel's name \"" + t->name + "\" does not find type " + number + ": " + m.Error);
        mine.insert(byNumber);
    }
    // Missing types put nullptr into the set. Removing it keeps the size comparison to real
    // entries.
    mine.erase(nullptr);
    const auto all = AllTunerTypes();
    f.Check(all.size() == mine.size(), "Rastel has " + std::to_string(all.size()) + " types, the kernel " +
                                           std::to_string(mine.size()) + " analog ones");
    // Each of Rastel's entries must be one reached by a kernel number. The index in the message
    // locates an entry that is not.
    for (const TunerType& t : all)
        f.Check(mine.count(&t) == 1, "a type of Rastel's table (index " + std::to_string(&t - all.data()) +
                                          ") is none of the kernel's analog types");
    EXPECT_TRUE(f.lines.empty()) << f.Report();
    // Three checks per analog type, one for the sizes and one per Rastel entry. A check that was
    // skipped also shows here.
    EXPECT_EQ(f.cases, 3 * 81 + 1 + static_cast<long>(all.size()));
}

TEST(KernelTunerTypes, TheOtherTypesAreRefusedAndUnknownOnesUnknown) {
    Findings f;
    for (const KernelType* t : Analog(true)) {
        const std::string number = std::to_string(t->number);
        f.Check(TunerTypeNumbered(t->number) == nullptr, "type " + number + " (" + t->name + ") is not refused");
        // A refused type must fail both by number and by name, and the error must cite the number.
        for (const std::string& text : {number, t->name}) {
            const TunerTypeLookup l = FindTunerType(text);
            f.Check(l.Type == nullptr && l.Error.find(number) != std::string::npos,
                    "\"" + text + "\" is not refused naming " + number + ": \"" + l.Error + "\"");
        }
    }
    f.Check(RefusedTunerTypes().size() == Analog(true).size(),
            "Rastel refuses " + std::to_string(RefusedTunerTypes().size()) + " types, the kernel has " +
                std::to_string(Analog(true).size()) + " that tuner-simple does not drive");
    // Past the last number, out of range, negative, and a name no type has. Each error must quote
    // the text.
    for (const std::string text : {"94", "255", "-1", "No such tuner"}) {
        const TunerTypeLookup l = FindTunerType(text);
        f.Check(l.Type == nullptr && l.Error.find(text) != std::string::npos,
                "\"" + text + "\" is not unknown by name: \"" + l.Error + "\"");
    }
    EXPECT_TRUE(f.lines.empty()) << f.Report();
    // Three checks for each of the 13 refused types, one for the count and four for the unknown
    // texts.
    EXPECT_EQ(f.cases, 13 * 3 + 1 + 4);
}

TEST(KernelTunerTypes, TheStandardsAreTheKernelsSetsAndIfs) {
    Findings f;
    for (const Standard& s : kStandards) {
        const auto hex = [](std::uint64_t v) {
            std::ostringstream o;
            o << "0x" << std::hex << v;
            return o.str();
        };
        f.Check(V4l2StandardSet(s.rastel) == s.set, std::string("the V4L2 set of ") + s.name + ": the header's " +
                                                        hex(s.set) + ", Rastel's " + hex(V4l2StandardSet(s.rastel)));
        // The IF simple_set_tv_freq adds, seen in the divider at 100 MHz.
        const unsigned units = 1600;
        // The divider minus the frequency is the IF the model added. 1600 units of 100 MHz lies
        // below type 5's top limit, so no clamp alters the difference.
        const int model = SimpleSetTvFreq(KernelTable()[5], kTunerAddress7, units, s.set, 0).div - units;
        f.Check(rastel::PictureIfUnits(s.rastel) == model, std::string("the IF of ") + s.name + ": kernel " +
                                                       std::to_string(model) + ", Rastel " +
                                                       std::to_string(rastel::PictureIfUnits(s.rastel)));
    }
    EXPECT_EQ(kTvStandards.size(), std::size(kStandards));
    EXPECT_TRUE(f.lines.empty()) << f.Report();
    // Two checks for each of the eight standards.
    EXPECT_EQ(f.cases, 16);
}

// Each band of each type with each standard, tuned to from nothing sent yet.
TEST(KernelTunerTypes, EveryBandAtItsEdgesWithEveryStandard) {
    Findings f;
    for (const KernelType* t : Analog(false)) {
        const TunerType* rastel = TunerTypeNumbered(t->number);
        if (!rastel) {
            f.Check(false, "type " + std::to_string(t->number) + " is missing");
            continue;
        }
        for (const Standard& s : kStandards) {
            for (unsigned units : Frequencies(ParamsOf(*t, s.set))) {
                // last_div 0 matches Rastel's nullopt: both describe a tuner that has had nothing
                // sent yet.
                const KernelTune want = SimpleSetTvFreq(*t, kTunerAddress7, units, s.set, 0);
                const TvTuning got = TelevisionWrites(*rastel, kTunerAddress8, units, s.rastel, std::nullopt);
                // Writes, divider, band and clamped frequency must all agree, so a clamp that
                // differs shows even when the bytes happen to match.
                f.Check(Text(got.Writes) == Text(want.writes) && got.Divider == want.div && got.BandIndex == want.band &&
                            got.Units == want.frequency,
                        Case(*t, s, units) + ": kernel " + Text(want.writes) + " (divider " + std::to_string(want.div) +
                            ", band " + std::to_string(want.band) + ", at " + std::to_string(want.frequency) +
                            "), Rastel " + Text(got.Writes) + " (divider " + std::to_string(got.Divider) + ", band " +
                            std::to_string(got.BandIndex) + ", at " + std::to_string(got.Units) + ")");
            }
        }
    }
    EXPECT_TRUE(f.lines.empty()) << f.Report();
    // At least 11 frequencies for each of the 81 types and 8 standards, the count that three bands
    // give.
    EXPECT_GT(f.cases, 81 * 8 * 11 - 1);
    std::cout << "[ kernel   ] " << f.cases << " band cases over " << Analog(false).size() << " types\n";
}

// Tunes one after another, each with the divider the last one left: down
// across every band edge and back up, and one step down inside each band.
TEST(KernelTunerTypes, TuningDownOrdersTheBytesAsTheKernel) {
    Findings f;
    for (const KernelType* t : Analog(false)) {
        const TunerType* rastel = TunerTypeNumbered(t->number);
        if (!rastel) {
            f.Check(false, "type " + std::to_string(t->number) + " is missing");
            continue;
        }
        for (const Standard& s : kStandards) {
            const KernelParams& p = ParamsOf(*t, s.set);
            std::vector<unsigned> walk;
            // Every band but the top gets four tunes around its edge: above, down across, back up,
            // and the same frequency again, which is not lower and so keeps the divider first.
            for (std::size_t b = 0; b + 1 < p.ranges.size(); ++b) {
                walk.push_back(p.ranges[b].limit + 1u);  // the band above
                walk.push_back(p.ranges[b].limit);       // down across the edge
                walk.push_back(p.ranges[b].limit + 1u);  // up across it
                walk.push_back(p.ranges[b].limit + 1u);  // the same again
            }
            // Each band's limit and then one unit below it, a downward step that stays inside the
            // band.
            for (const KernelBand& b : p.ranges) {
                walk.push_back(b.limit);
                walk.push_back(b.limit - 1u);  // down inside the band
            }
            // Each side carries its own last divider forward. A divergence in one tune also shows
            // in the orders that follow.
            std::uint16_t kernelLast = 0;  // priv->last_div before any tune
            std::optional<std::uint16_t> rastelLast;
            for (std::size_t k = 0; k < walk.size(); ++k) {
                const unsigned units = walk[k];
                const KernelTune want = SimpleSetTvFreq(*t, kTunerAddress7, units, s.set, kernelLast);
                const TvTuning got = TelevisionWrites(*rastel, kTunerAddress8, units, s.rastel, rastelLast);
                const std::string from = k ? " from " + Mhz(walk[k - 1]) : " first";
                f.Check(Text(got.Writes) == Text(want.writes) && got.Divider == want.div,
                        Case(*t, s, units) + from + " (last divider " + std::to_string(kernelLast) + "): kernel " +
                            Text(want.writes) + ", Rastel " + Text(got.Writes) + " (divider " +
                            std::to_string(got.Divider) + ")");
                kernelLast = want.div;
                rastelLast = got.Divider;
            }
        }
    }
    EXPECT_TRUE(f.lines.empty()) << f.Report();
    // 4(n−1) + 2n = 6n − 4 tunes per walk, which is 14 for three bands.
    EXPECT_GT(f.cases, 81 * 8 * 14 - 1);
    std::cout << "[ kernel   ] " << f.cases << " ordered tunes over " << Analog(false).size() << " types\n";
}

TEST(KernelTunerTypes, TheTda9887BytesForEveryStandardAndBand) {
    Findings f;
    int withTda = 0;
    for (const KernelType* t : Analog(false)) {
        const TunerType* rastel = TunerTypeNumbered(t->number);
        if (!rastel) {
            f.Check(false, "type " + std::to_string(t->number) + " is missing");
            continue;
        }
        bool any = false;
        for (const Standard& s : kStandards) {
            for (unsigned units : Frequencies(ParamsOf(*t, s.set))) {
                const KernelTune want = SimpleSetTvFreq(*t, kTunerAddress7, units, s.set, 0);
                // Rastel works out the TDA9887 bytes apart from TelevisionWrites, from the type,
                // the standard and the frequency.
                const std::optional<Tda9887Bytes> got = Tda9887For(*rastel, s.rastel, units);
                const std::string w = want.tda9887 ? Hex({want.tda9887->begin(), want.tda9887->end()}) : "none";
                std::string g = "none";
                if (got) {
                    g = Hex({0x00, got->B, got->C, got->E});
                    // The message as it would be sent must equal sub-address 0 followed by B, C
                    // and E. A difference is appended so it shows beside the expected bytes.
                    const auto m = Tda9887Message(*got);
                    if (Hex({m.begin(), m.end()}) != g) g += " but sent as " + Hex({m.begin(), m.end()});
                }
                f.Check(g == w, Case(*t, s, units) + " (band " + std::to_string(want.band) + "): kernel's TDA9887 " + w +
                                    ", Rastel's " + g);
                // A type counts once if any standard or frequency gave it a TDA9887 write.
                any = any || want.tda9887.has_value();
            }
        }
        withTda += any;
    }
    EXPECT_TRUE(f.lines.empty()) << f.Report();
    // Compares the number of types with a TDA9887 write against the transcription's has_tda9887
    // types.
    EXPECT_EQ(withTda, 15) << "the types whose parameters have has_tda9887";
    std::cout << "[ kernel   ] " << f.cases << " TDA9887 cases, " << withTda << " types with one\n";
}

}  // namespace
}  // namespace rastel
