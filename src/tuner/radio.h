#pragma once
// FM radio on a kernel type, as tuner-simple's simple_set_radio_freq
// programs it, tda9887.c sets the IF demodulator for it, and tuner-simple
// and tuner-core read it back.
//
// Units: radio frequencies are in the kernel's radio units of 62.5 Hz
// (1/16000 MHz), as V4L2 hands them to tuner-simple for a radio tuner
// (V4L2_TUNER_CAP_LOW); 100.0 MHz is 1 600 000. Addresses are 8-bit write
// addresses, as in tuner_types.h.
#include <cstdint>
#include <optional>
#include <vector>

#include "tuner/tuner_types.h"

namespace rastel {

inline constexpr std::uint32_t kRadioUnitsPerMHz = 16000;
// The PLL's radio step: 50 kHz, 800 radio units.
inline constexpr std::uint32_t kRadioStepUnits = 800;

// The kernel says the type has FM: every type but the four that
// simple_radio_bandswitch says have none (Ymec TVF-5533MF, Tena TNF9533,
// FQ1216LME MK3, FQ1236 MK5).
bool HasRadio(const TunerType& type);

// The range tuner-core keeps radio frequencies in (its radio_range module
// parameter at its default, 65 to 108 MHz), the same for every type: it
// clamps what it is asked to these ends before tuner-simple sees it.
void RadioRangeUnits(std::uint32_t& low, std::uint32_t& high);

// The first IF the type's radio parameters name (radio_if: 10.7, 33.3 or
// 41.3 MHz), in radio units as the kernel adds it: 171 200, 532 800, 660 800.
std::uint32_t RadioIfUnits(const TunerType& type);

// What tuning FM radio produces.
struct RadioTuning {
    // Every write to the tuner in the order the kernel makes them: the four
    // programming bytes (divider first, or control and band first where the
    // type's parameters say cb_first_if_lower_freq and the divider goes
    // down), then for the FM1216ME MK3 its aux write, four bytes again: the
    // message's first two as they were sent (the divider, or control and
    // band), then 98 20. The TDA9887's write is not among them: see
    // Tda9887ForRadio. Empty for a type without FM.
    std::vector<I2cWrite> Writes;
    std::uint16_t Divider = 0;  // the new last divider, to hand to the next tune
    // The frequency the divider tunes, in radio units: Divider 50 kHz steps
    // less the IF (the kernel rounds to the nearest step, halves up).
    std::uint32_t Units = 0;
};
// Tuning FM radio to `units` (62.5 Hz) on the tuner at tunerAddress, the
// divider of the last message sent being lastDivider (the kernel's last_div;
// television and radio share it; nothing before the first message, which is
// 0 to the kernel). Divider: (units + IF + 400) / 800, the 50 kHz steps in
// the kernel's whole-number arithmetic, 15 bits sent. Control byte: the first
// band's of the type's first parameters with the ratio bits cleared (50
// kHz), or the type's own (FM1216 MK5: 0x88). Band byte: the type's FM band
// (0x19 on the MK3 family). Example: 100.0 MHz on type 38 from below is
// C2: 08 A6 88 19, then C2: 08 A6 98 20; from above C2: 88 19 08 A6, then
// C2: 88 19 98 20. tuner-core's clamp to 65..108 MHz is not applied. For a
// type without FM: no writes, the divider left as it was.
RadioTuning RadioWrites(const TunerType& type, std::uint8_t tunerAddress, std::uint32_t units,
                        std::optional<std::uint16_t> lastDivider);

// B, C, E as tda9887.c computes them for FM radio (its radio stereo norm, or
// radio mono when `mono`), from the configuration simple_set_radio_freq
// hands it for this type's parameters: a port active where the parameters
// say so and it is not for FM high sensitivity, port 1 inactive for mono
// where port1_set_for_fm_mono, intercarrier, the tuner gain normal where
// fm_gain_normal, the 41.3 MHz radio IF where radio_if says so. The tda9887
// module's own parameters at their defaults. Nothing when the type's
// parameters have no TDA9887 (or the type no FM).
// Example: type 38 (port 1 left inactive for FM high sensitivity, port 2
// active), stereo 4C 90 3D, mono 4C 30 3D.
std::optional<Tda9887Bytes> Tda9887ForRadio(const TunerType& type, bool mono);

// The status byte read from the tuner in radio mode.
struct RadioStatus {
    int Signal = 0;       // 0..7: the status byte's low three bits
    bool Stereo = false;  // as the kernel's tuner_stereo decides it for this type
    // What tuner-core reports as G_TUNER's signal: Signal << 13 (0..57344).
    int V4l2Signal = 0;
};
RadioStatus DecodeRadioStatus(const TunerType& type, std::uint8_t status);

// The TDA9887's own read byte in radio mode carries the AFC, which
// tuner-core hands G_TUNER's afc from: bits 4..1 in 25 kHz steps, 0 to 7
// -12.5 down to -187.5 kHz, 8 to 15 +187.5 down to +12.5 kHz. In Hz, as
// tda9887.c's dump_read_message names the steps (its get_afc table says
// 97 500 for 87 500 twice, a slip beside its own steps; this gives the steps).
int Tda9887RadioAfcHz(std::uint8_t readByte);

}  // namespace rastel
