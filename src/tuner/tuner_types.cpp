#include "tuner/tuner_types.h"

#include <linux/videodev2.h>

namespace rastel {

namespace {

using tuner_table::Quirk;

// What simple_std_setup adds to the band (and control) byte of the types
// made for several standards. The tests are the kernel's, on the V4L2 set the
// standard stands for, in its order.
void StandardBits(const TunerType& type, std::uint64_t std, std::uint8_t& config, std::uint8_t& cb) {
    switch (type.Quirks) {
        case Quirk::Fi1216mfStandard:
            cb &= ~0x03;
            if (std & V4L2_STD_SECAM_L) {
                cb |= 0x03;
            } else if (std & V4L2_STD_SECAM_LC) {
                cb |= 0x02;
            } else {
                cb |= 0x01;
            }
            break;
        case Quirk::Temic4046Standard:
            cb &= ~0x0F;
            if (std & V4L2_STD_PAL_BG) {
                cb |= 0x0C;
            } else if (std & V4L2_STD_PAL_I) {
                cb |= 0x05;
            } else if (std & V4L2_STD_PAL_DK) {
                cb |= 0x09;
            } else if (std & V4L2_STD_SECAM_L) {
                cb |= 0x0A;
            }
            break;
        case Quirk::Fq1216meStandard:
            cb &= ~0x0F;
            if (std & (V4L2_STD_PAL_BG | V4L2_STD_PAL_DK)) {
                cb |= 0x09;
            } else if (std & V4L2_STD_PAL_I) {
                cb |= 0x01;
            } else if (std & V4L2_STD_SECAM_L) {
                cb |= 0x0B;
            }
            break;
        case Quirk::Fcv1236dNtscInput:
            cb &= ~0x03;
            if (!(std & V4L2_STD_ATSC)) cb |= 0x02;
            break;
        case Quirk::Microtune4042Pump: config |= 0x40; break;
        case Quirk::Tuv1236dMode:
            cb &= ~0x40;
            if (std & V4L2_STD_ATSC) cb |= 0x40;
            break;
        default: break;
    }
}

// The auxiliary byte write of the TUA603x-style chips: the control byte with
// T2..T0 = 011 says the next byte is the aux byte, not a band byte.
I2cWrite AuxWrite(std::uint8_t address, std::uint8_t config, std::uint8_t aux) {
    return {address, {static_cast<std::uint8_t>((config & ~0x38) | 0x18), aux}};
}

// The TDA9887's B, C, E for a standard, as its table of norms has them;
// with the ports inactive, as its driver sets them before the tuner's
// configuration is applied.
struct Norm {
    std::uint64_t std;
    std::uint8_t b, c, e;
};
// B: 0x10 FM TV sound, 0x04 QSS, 0x80 port 2 inactive. C: 0x20 de-emphasis
// on, 0x40 50 us (75 us without), 0x10 the default take-over point. E: 0x40
// PLL gating 36 %, sound carrier 0 4.5, 1 5.5, 2 6.0, 3 6.5 MHz; video IF
// 0x00 58.75, 0x04 45.75, 0x08 38.9, 0x10 33.9 MHz.
constexpr Norm kNorms[] = {
    {V4L2_STD_PAL_BG | V4L2_STD_PAL_H | V4L2_STD_PAL_N, 0x14, 0x70, 0x49},
    {V4L2_STD_PAL_I, 0x14, 0x70, 0x4A},
    {V4L2_STD_PAL_DK, 0x14, 0x70, 0x4B},
    {V4L2_STD_PAL_M | V4L2_STD_PAL_Nc, 0x14, 0x30, 0x44},
    {V4L2_STD_SECAM_B | V4L2_STD_SECAM_G | V4L2_STD_SECAM_H, 0x14, 0x10, 0x09},
    {V4L2_STD_SECAM_L, 0x04, 0x10, 0x4B},
    {V4L2_STD_SECAM_LC, 0x84, 0x10, 0x53},
    {V4L2_STD_SECAM_DK, 0x14, 0x70, 0x4B},
    {V4L2_STD_NTSC_M | V4L2_STD_NTSC_M_KR, 0x14, 0x30, 0x44},
    {V4L2_STD_NTSC_M_JP, 0x14, 0x70, 0x40},
};

}  // namespace

std::string_view TvStandardName(TvStandard standard) { return tuner_table::StandardName(standard); }

std::optional<TvStandard> TvStandardNamed(std::string_view text) {
    TvStandard s{};
    if (tuner_table::StandardNamed(text, s)) return s;
    return std::nullopt;
}

std::uint64_t V4l2StandardSet(TvStandard standard) {
    switch (standard) {
        case TvStandard::BG: return V4L2_STD_PAL_BG;
        case TvStandard::DK: return V4L2_STD_PAL_DK;
        case TvStandard::I: return V4L2_STD_PAL_I;
        case TvStandard::L: return V4L2_STD_SECAM_L;
        case TvStandard::Lprime: return V4L2_STD_SECAM_LC;
        case TvStandard::M: return V4L2_STD_NTSC_M;
        case TvStandard::N: return V4L2_STD_PAL_Nc;
        case TvStandard::NtscJ: return V4L2_STD_NTSC_M_JP;
    }
    return V4L2_STD_PAL_BG;
}

int PictureIfUnits(TvStandard standard) { return tuner_table::IfUnits(standard); }

std::span<const TunerType> AllTunerTypes() { return tuner_table::Types(); }
std::span<const RefusedTunerType> RefusedTunerTypes() { return tuner_table::Refused(); }

TunerTypeLookup FindTunerType(std::string_view text) {
    TunerTypeLookup lookup;
    lookup.Type = tuner_table::Find(text, &lookup.Error);
    if (lookup.Type) lookup.Error.clear();
    return lookup;
}

const TunerType* TunerTypeNumbered(int number) { return tuner_table::Numbered(number); }

TvStandard DefaultStandard(const TunerType& type) { return type.MadeFor; }

const TunerParams& ParamsFor(const TunerType& type, TvStandard standard) {
    return tuner_table::TvParams(type, standard);
}

void TvRangeUnits(const TunerType& type, TvStandard standard, std::uint32_t& low, std::uint32_t& high) {
    tuner_table::RangeUnits(type, standard, low, high);
}

int BandIndexFor(const TunerParams& params, std::uint32_t units) {
    const int count = static_cast<int>(params.Bands.size());
    for (int i = 0; i < count; ++i) {
        if (!(units > params.Bands[i].Limit)) return i;
    }
    return count - 1;
}

TvTuning TelevisionWrites(const TunerType& type, std::uint8_t tunerAddress, std::uint32_t units,
                          TvStandard standard, std::optional<std::uint16_t> lastDivider) {
    const std::uint64_t std = V4l2StandardSet(standard);
    const TunerParams& params = ParamsFor(type, standard);
    TvTuning t;
    t.BandIndex = BandIndexFor(params, units);
    const TunerBand& band = params.Bands[t.BandIndex];
    t.Units = units > band.Limit ? band.Limit : units;  // above the top limit: the kernel tunes its limit
    std::uint8_t config = band.Control;
    std::uint8_t cb = band.Band;
    // The kernel's 16-bit divider, whole units plus the whole-unit IF.
    const auto div = static_cast<std::uint16_t>(t.Units + static_cast<std::uint32_t>(PictureIfUnits(standard)));
    t.Divider = div;

    if (type.Quirks == Quirk::Tuv1236dMode) {
        // Its analog/digital switch, at 7-bit 0x0a, before the tune.
        const std::uint8_t mode = (std & V4L2_STD_ATSC) ? 0x04 : 0x00;
        t.Writes.push_back({0x14, {0x14, mode}});
        t.Writes.push_back({0x14, {0x17, 0x00}});
    }
    StandardBits(type, std, config, cb);

    const auto hi = static_cast<std::uint8_t>((div >> 8) & 0x7F);
    const auto lo = static_cast<std::uint8_t>(div & 0xFF);
    if (params.CbFirstIfLowerFreq && div < lastDivider.value_or(0)) {
        t.Writes.push_back({tunerAddress, {config, cb, hi, lo}});
    } else {
        t.Writes.push_back({tunerAddress, {hi, lo, config, cb}});
    }

    switch (type.Quirks) {
        case Quirk::AuxTdvsH06xf: t.Writes.push_back(AuxWrite(tunerAddress, config, 0x20)); break;
        case Quirk::AuxAgcFq1216lme: t.Writes.push_back(AuxWrite(tunerAddress, config, 0x60)); break;
        case Quirk::Microtune4042Pump:
            // Once the PLL has locked, the charge pump back to its low
            // current for the phase noise.
            t.Writes.push_back({tunerAddress, {hi, lo, static_cast<std::uint8_t>(config & ~0x40), cb}});
            break;
        default: break;
    }
    return t;
}

std::vector<I2cWrite> StartupWrites(const TunerType& type, std::uint8_t tunerAddress) {
    switch (type.Quirks) {
        case Quirk::StartupFmd1216me:
            return {{tunerAddress, {0x0B, 0xDC, 0x9C, 0x60}}, {tunerAddress, {0x0B, 0xDC, 0x86, 0x54}}};
        case Quirk::StartupTd1316: return {{tunerAddress, {0x0B, 0xDC, 0x86, 0xA4}}};
        default: return {};
    }
}

std::optional<Tda9887Bytes> Tda9887For(const TunerType& type, TvStandard standard, std::uint32_t units) {
    const TunerParams& p = ParamsFor(type, standard);
    if (!p.HasTda9887) return std::nullopt;
    const std::uint64_t std = V4l2StandardSet(standard);
    const int band = BandIndexFor(p, units);

    // The configuration simple_set_tv_freq hands the demodulator.
    bool port1 = p.Port1Active, port2 = p.Port2Active;
    if (std == V4L2_STD_SECAM_LC) {
        port1 = p.Port1Active != p.Port1InvertForSecamLc;
        port2 = p.Port2Active != p.Port2InvertForSecamLc;
    }
    const bool secamL = (std & (V4L2_STD_SECAM_L | V4L2_STD_SECAM_LC)) && !(std & ~(V4L2_STD_SECAM_L | V4L2_STD_SECAM_LC));
    const int low = secamL ? p.TopSecamLow : p.TopLow;
    const int mid = secamL ? p.TopSecamMid : p.TopMid;
    const int high = secamL ? p.TopSecamHigh : p.TopHigh;
    // As the kernel chains its tests: a band whose own point is 0 takes the
    // high band's.
    std::optional<int> top;
    if (band == 0 && low) {
        top = low;
    } else if (band == 1 && mid) {
        top = mid;
    } else if (high) {
        top = high;
    }

    // What tda9887.c makes of it for television.
    Tda9887Bytes bytes;
    for (const Norm& n : kNorms) {
        if (n.std & std) {
            bytes = {n.b, n.c, n.e};
            break;
        }
    }
    bytes.B |= 0x40 | 0x80;  // both ports inactive unless the tuner says otherwise
    if (port1) bytes.B &= ~0x40;
    if (port2) bytes.B &= ~0x80;
    if (p.IntercarrierMode) bytes.B &= ~0x04;
    if (top) bytes.C = static_cast<std::uint8_t>((bytes.C & ~0x1F) | ((16 + *top) & 0x1F));
    if (p.DefaultPllGating18) bytes.E &= ~0x40;
    return bytes;
}

std::array<std::uint8_t, 4> Tda9887Message(const Tda9887Bytes& bytes) { return {0x00, bytes.B, bytes.C, bytes.E}; }

}  // namespace rastel
