#pragma once
#include <cstddef>
#include <cstdint>

namespace rastel::pll {

// What the tuner's PLL chip makes of the bytes it is sent. It takes them in
// pairs: a pair whose first byte has bit 7 clear is the divider (DB1 DB2), one
// with bit 7 set is control and band (CB BB). A lone trailing byte, like the
// probe's single 0x00, changes nothing.
class PllDecoder {
public:
    void Take(const std::uint8_t* data, std::size_t count);

    // N / steps - 38.9 MHz, the picture carrier the tuner is set to.
    double TunedMHz() const;
    // From the control byte's ratio bits: 0x04 is 20, 0x02 is 32, otherwise 16.
    double StepsPerMHz() const;

    std::uint16_t Divider() const { return divider_; }
    std::uint8_t Control() const { return control_; }
    std::uint8_t BandSwitch() const { return band_; }
    bool HasDivider() const { return hasDivider_; }
    bool PllDisabled() const { return (control_ & 0x01) != 0; }  // the fast-tuning bit changes nothing here

private:
    std::uint16_t divider_ = 0;
    bool hasDivider_ = false;
    std::uint8_t control_ = 0x8E;
    std::uint8_t band_ = 0;
};

}  // namespace rastel::pll
