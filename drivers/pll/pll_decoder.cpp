#include "pll/pll_decoder.h"

namespace rastel::pll {

namespace {
constexpr double kIntermediateFrequency = 38.9;
}

void PllDecoder::Take(const std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        if (data[i] & 0x80) {
            control_ = data[i];
            band_ = data[i + 1];
        } else {
            divider_ = static_cast<std::uint16_t>(((data[i] & 0x7F) << 8) | data[i + 1]);
            hasDivider_ = true;
        }
    }
}

double PllDecoder::StepsPerMHz() const {
    switch (control_ & 0x06) {
        case 0x04: return 20;
        case 0x02: return 32;
        default: return 16;
    }
}

double PllDecoder::TunedMHz() const { return divider_ / StepsPerMHz() - kIntermediateFrequency; }

}  // namespace rastel::pll
