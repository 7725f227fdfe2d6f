#pragma once
#include <cstddef>
#include <cstdint>

#include "tuner_table/tuner_table.h"

namespace rastel::pll {

// What the tuner's PLL chip makes of the bytes it is sent. It takes them in
// pairs: a pair whose first byte has bit 7 clear is the divider (DB1 DB2), one
// with bit 7 set is control and band (CB BB). A lone trailing byte, like the
// probe's single 0x00, changes nothing.
//
// By default the chip is the FI1216 module's. SpeakAs makes it a kernel
// type's: 62.5 kHz steps whatever the control byte, the IF of the standard
// the card receives, the aux byte of the TUA603x-style chips (a control
// byte with bits 5..3 = 011 is followed by the aux byte, not a band byte),
// and a band byte that must be the one the type's limits give for the
// frequency, or its oscillator cannot reach it. A kernel type with FM also
// takes FM messages: the control byte's ratio bits at 50 kHz (00) and the
// type's FM band byte; the divider then counts 50 kHz steps above the FM
// frequency by the type's radio IF.
class PllDecoder {
public:
    void Take(const std::uint8_t* data, std::size_t count);

    // A kernel type's chip (nullptr: the FI1216's), for transmissions of
    // this standard.
    void SpeakAs(const tuner_table::TunerType* type, tuner_table::TvStandard standard);
    const tuner_table::TunerType* Type() const { return type_; }
    tuner_table::TvStandard Standard() const { return standard_; }

    // The picture carrier the tuner is set to: N / steps - 38.9 MHz for the
    // FI1216, (N - IF) / 16 MHz for a kernel type.
    double TunedMHz() const;
    // From the control byte's ratio bits: 0x04 is 20, 0x02 is 32, otherwise
    // 16; a kernel type's chip is 16 whatever they say.
    double StepsPerMHz() const;
    // The band byte selects the band that holds the frequency: always for the
    // FI1216 (its decoder never checked), by the type's limits for a kernel
    // type, its standard bits (the multi-standard types') left out; and the
    // FM band for an FM message.
    bool BandFits() const;

    // The last message is FM on the type spoken as: one with FM (not the
    // FI1216 module, nor the four types the kernel says have none), the 50
    // kHz ratio and the type's FM band byte, and not a television message
    // that fits its band too, control byte and all (the TD1316's television
    // control byte has the 50 kHz ratio bits, and its high band's byte is
    // its FM one).
    bool Radio() const;
    // What an FM message tunes, in 62.5 Hz units (1/16000 MHz): N 50 kHz
    // steps less the type's radio IF (10.7, 33.3 or 41.3 MHz); 0 when the
    // message is not FM.
    std::uint32_t RadioUnits() const;
    double RadioMHz() const { return RadioUnits() / 16000.0; }

    std::uint16_t Divider() const { return divider_; }
    std::uint8_t Control() const { return control_; }
    std::uint8_t BandSwitch() const { return band_; }
    std::uint8_t Aux() const { return aux_; }
    bool HasDivider() const { return hasDivider_; }
    bool PllDisabled() const { return (control_ & 0x01) != 0; }  // the fast-tuning bit changes nothing here

private:
    // withItsControl: the control byte must be the band's too (the charge
    // pump bit aside).
    bool TelevisionBandFits(bool withItsControl) const;

    std::uint16_t divider_ = 0;
    bool hasDivider_ = false;
    std::uint8_t control_ = 0x8E;
    std::uint8_t band_ = 0;
    std::uint8_t aux_ = 0;
    const tuner_table::TunerType* type_ = nullptr;
    tuner_table::TvStandard standard_ = tuner_table::TvStandard::BG;
};

}  // namespace rastel::pll
