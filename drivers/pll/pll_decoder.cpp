#include "pll/pll_decoder.h"

namespace rastel::pll {

namespace {
constexpr double kIntermediateFrequency = 38.9;
}

void PllDecoder::SpeakAs(const tuner_table::TunerType* type, tuner_table::TvStandard standard) {
    type_ = type;
    standard_ = standard;
}

void PllDecoder::Take(const std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        if (data[i] & 0x80) {
            if (type_ && (data[i] & 0x38) == 0x18) {
                aux_ = data[i + 1];  // the aux byte: the band stays as it was
                continue;
            }
            control_ = data[i];
            band_ = data[i + 1];
        } else {
            divider_ = static_cast<std::uint16_t>(((data[i] & 0x7F) << 8) | data[i + 1]);
            hasDivider_ = true;
        }
    }
}

double PllDecoder::StepsPerMHz() const {
    if (type_) return 16;
    switch (control_ & 0x06) {
        case 0x04: return 20;
        case 0x02: return 32;
        default: return 16;
    }
}

double PllDecoder::TunedMHz() const {
    if (type_) return (static_cast<int>(divider_) - tuner_table::IfUnits(standard_)) / 16.0;
    return divider_ / StepsPerMHz() - kIntermediateFrequency;
}

bool PllDecoder::BandFits() const {
    if (!type_) return true;
    const int units = static_cast<int>(divider_) - tuner_table::IfUnits(standard_);
    const tuner_table::TunerParams& p = tuner_table::TvParams(*type_, standard_);
    std::size_t band = 0;
    while (band + 1 < p.Bands.size() && units > static_cast<int>(p.Bands[band].Limit)) ++band;
    const std::uint8_t mask = static_cast<std::uint8_t>(~type_->StandardBits);
    return (band_ & mask) == (p.Bands[band].Band & mask);
}

}  // namespace rastel::pll
