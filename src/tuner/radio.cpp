#include "tuner/radio.h"

namespace rastel {

namespace {

// tuner-simple's control byte: bits 2..1 the reference divider ratio, 00 for
// the 50 kHz step.
constexpr std::uint8_t kRatioMask = 0x06;
constexpr std::uint8_t kRatio50kHz = 0x00;

// The control byte that says the next byte is the aux byte (T2..T0 = 011).
constexpr std::uint8_t kAuxControl = 0x98;

// tuner-simple's status byte.
constexpr std::uint8_t kSignalBits = 0x07;
constexpr std::uint8_t kStereoBit = 0x10;
constexpr std::uint8_t kStereoMk3 = 0x04;

// tda9887.c's bytes in radio mode. B: 0x08 FM radio, 0x04 QSS, 0x40 and 0x80
// ports 1 and 2 inactive. C: 0x80 audio gain -6 dB, 0x20 de-emphasis on
// (75 us), 0x10 the default take-over point. E: 0x20 tuner gain low, 0x01
// the 5.5 MHz sound carrier, 0x1C the radio IF of 38.9 MHz, which the 41.3
// MHz one (0x04) replaces in bits 4..2.
constexpr std::uint8_t kRadioB = 0x08 | 0x04;
constexpr std::uint8_t kRadioStereoC = 0x80 | 0x10;
constexpr std::uint8_t kRadioMonoC = 0x20 | 0x10;
constexpr std::uint8_t kRadioE = 0x20 | 0x01 | 0x1C;

// The radio takes the type's parameters of the radio kind where it has
// them (searched from the last), else its first: no type of the kernel's
// table has radio ones, and every type's first are analog.
const TunerParams& RadioParams(const TunerType& type) {
    for (std::size_t j = type.Params.size(); j-- > 1;) {
        if (type.Params[j].Kind == TunerParamKind::Radio) return type.Params[j];
    }
    return type.Params.front();
}

}  // namespace

bool HasRadio(const TunerType& type) { return type.HasFm; }

void RadioRangeUnits(std::uint32_t& low, std::uint32_t& high) {
    low = 65 * kRadioUnitsPerMHz;
    high = 108 * kRadioUnitsPerMHz;
}

std::uint32_t RadioIfUnits(const TunerType& type) {
    switch (RadioParams(type).RadioIf) {
        case 1: return 532800;  // 33.3 MHz
        case 2: return 660800;  // 41.3 MHz
        default: return 171200;  // 10.7 MHz
    }
}

RadioTuning RadioWrites(const TunerType& type, std::uint8_t tunerAddress, std::uint32_t units,
                        std::optional<std::uint16_t> lastDivider) {
    RadioTuning t;
    const std::uint16_t last = lastDivider.value_or(0);
    if (!HasRadio(type)) {
        t.Divider = last;
        return t;
    }
    const TunerParams& params = RadioParams(type);
    const std::uint32_t ifUnits = RadioIfUnits(type);
    // The kernel's unsigned arithmetic: the sum is 32 bits, the divider 16.
    const auto div = static_cast<std::uint16_t>((units + ifUnits + kRadioStepUnits / 2) / kRadioStepUnits);
    t.Divider = div;
    t.Units = static_cast<std::uint32_t>(div) * kRadioStepUnits - ifUnits;

    std::uint8_t config = static_cast<std::uint8_t>((params.Bands.front().Control & ~kRatioMask) | kRatio50kHz);
    if (type.FmControl) config = type.FmControl;
    const std::uint8_t cb = type.FmBand;
    const auto hi = static_cast<std::uint8_t>((div >> 8) & 0x7F);
    const auto lo = static_cast<std::uint8_t>(div & 0xFF);
    std::vector<std::uint8_t> message = {hi, lo, config, cb};
    if (params.CbFirstIfLowerFreq && div < last) message = {config, cb, hi, lo};
    t.Writes.push_back({tunerAddress, message});
    if (type.FmAux) {
        // The same buffer again with its last two bytes replaced.
        t.Writes.push_back({tunerAddress, {message[0], message[1], kAuxControl, type.FmAux}});
    }
    return t;
}

std::optional<Tda9887Bytes> Tda9887ForRadio(const TunerType& type, bool mono) {
    if (!HasRadio(type)) return std::nullopt;
    const TunerParams& p = RadioParams(type);
    if (!p.HasTda9887) return std::nullopt;
    // The configuration simple_set_radio_freq hands the demodulator.
    bool port1 = p.Port1Active && !p.Port1FmHighSensitivity;
    const bool port2 = p.Port2Active && !p.Port2FmHighSensitivity;
    if (p.Port1SetForFmMono && mono) port1 = false;

    // What tda9887.c makes of it in radio mode.
    Tda9887Bytes bytes{kRadioB, mono ? kRadioMonoC : kRadioStereoC, kRadioE};
    bytes.B |= 0x40 | 0x80;
    if (port1) bytes.B &= ~0x40;
    if (port2) bytes.B &= ~0x80;
    if (p.IntercarrierMode) bytes.B &= ~0x04;
    if (p.RadioIf == 2) bytes.E = static_cast<std::uint8_t>((bytes.E & ~0x1C) | 0x04);
    if (p.FmGainNormal) bytes.E &= ~0x20;
    return bytes;
}

RadioStatus DecodeRadioStatus(const TunerType& type, std::uint8_t status) {
    RadioStatus s;
    s.Signal = status & kSignalBits;
    s.V4l2Signal = s.Signal << 13;
    switch (type.FmStereoRule) {
        case tuner_table::FmStereo::Level4: s.Stereo = (status & kSignalBits) == kStereoMk3; break;
        case tuner_table::FmStereo::Always: s.Stereo = true; break;
        case tuner_table::FmStereo::Bit4: s.Stereo = (status & kStereoBit) != 0; break;
    }
    return s;
}

int Tda9887RadioAfcHz(std::uint8_t readByte) {
    const int step = (readByte >> 1) & 0x0F;
    return step < 8 ? -12500 - 25000 * step : 187500 - 25000 * (step - 8);
}

}  // namespace rastel
