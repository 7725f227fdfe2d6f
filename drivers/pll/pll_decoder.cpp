/*
 * Decodes the bytes a tuner's PLL receives into divider, control, band and aux values, then
 * derives from them the tuned frequency, whether the band byte fits, and FM readings. SpeakAs
 * chooses between the FI1216 rules and a kernel tuner type's. Take may be called repeatedly, each
 * pair overwriting the fields it carries.
 */
#include "pll/pll_decoder.h"

namespace rastel::pll {

namespace {
constexpr double kIntermediateFrequency = 38.9;
constexpr std::uint8_t kRatioBits = 0x06;  // 00: the 50 kHz step
constexpr std::uint32_t kRadioStepUnits = 800;  // 50 kHz in 62.5 Hz units

// The radio IF the kernel adds (16000 * 10.7, 33.3, 41.3), by the type's
// first parameters: the kernel takes those where it finds none for radio,
// and its table has none.
std::uint32_t RadioIfUnits(const tuner_table::TunerType& type) {
    // Only the first parameter set's RadioIf is consulted.
    switch (type.Params.front().RadioIf) {
        case 1: return 532800;
        case 2: return 660800;
        default: return 171200;
    }
}
}  // namespace

void PllDecoder::SpeakAs(const tuner_table::TunerType* type, tuner_table::TvStandard standard) {
    type_ = type;
    standard_ = standard;
}

void PllDecoder::Take(const std::uint8_t* data, std::size_t count) {
    // The i + 1 < count test stops before a lone trailing byte.
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        if (data[i] & 0x80) {
            // With a type set, a control byte such as 0x98 (0x98 & 0x38 = 0x18) marks an aux pair.
            if (type_ && (data[i] & 0x38) == 0x18) {
                aux_ = data[i + 1];  // the aux byte: the band stays as it was
                continue;
            }
            control_ = data[i];
            band_ = data[i + 1];
        } else {
            // Fifteen bits: the pair 0x05 0x78 gives 1400.
            divider_ = static_cast<std::uint16_t>(((data[i] & 0x7F) << 8) | data[i + 1]);
            hasDivider_ = true;
        }
    }
}

double PllDecoder::StepsPerMHz() const {
    if (type_) return 16;
    // The default control byte 0x8E has both ratio bits set and so gives 16.
    switch (control_ & 0x06) {
        case 0x04: return 20;
        case 0x02: return 32;
        default: return 16;
    }
}

double PllDecoder::TunedMHz() const {
    if (type_) return (static_cast<int>(divider_) - tuner_table::IfUnits(standard_)) / 16.0;
    // With 16 steps, divider 1400 gives 87.5 - 38.9 = 48.6 MHz.
    return divider_ / StepsPerMHz() - kIntermediateFrequency;
}

bool PllDecoder::BandFits() const { return Radio() || TelevisionBandFits(false); }

bool PllDecoder::TelevisionBandFits(bool withItsControl) const {
    if (!type_) return true;
    const int units = static_cast<int>(divider_) - tuner_table::IfUnits(standard_);
    const tuner_table::TunerParams& p = tuner_table::TvParams(*type_, standard_);
    std::size_t band = 0;
    while (band + 1 < p.Bands.size() && units > static_cast<int>(p.Bands[band].Limit)) ++band;
    const std::uint8_t mask = static_cast<std::uint8_t>(~type_->StandardBits);
    if (withItsControl && (control_ & ~0x40) != (p.Bands[band].Control & ~0x40)) return false;
    return (band_ & mask) == (p.Bands[band].Band & mask);
}

bool PllDecoder::Radio() const {
    if (!type_ || !type_->HasFm || !hasDivider_) return false;
    // The FM band byte must match exactly, unlike the masked television comparison.
    if ((control_ & kRatioBits) != 0 || band_ != type_->FmBand) return false;
    return !TelevisionBandFits(true);
}

std::uint32_t PllDecoder::RadioUnits() const {
    if (!Radio()) return 0;
    // With the 10.7 MHz IF, divider 2214 gives 1771200 - 171200 = 1600000 units, which is 100 MHz.
    const std::uint32_t units = static_cast<std::uint32_t>(divider_) * kRadioStepUnits;
    const std::uint32_t ifUnits = RadioIfUnits(*type_);
    return units > ifUnits ? units - ifUnits : 0;
}

}  // namespace rastel::pll
