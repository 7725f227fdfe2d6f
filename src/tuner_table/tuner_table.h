#pragma once
// The Linux kernel's table of analog "simple" PLL tuners, as data: for each
// type its bands (limit, control byte, band byte), which standards its
// parameters serve, its byte order, its IF demodulator's settings and how it
// takes FM. Written from the kernel's drivers/media/tuners/tuner-types.c and
// tuner-simple.c (torvalds/linux at 010b876ae9a05307c138cd591555fcd8a0a0bf14,
// whose table is the one Debian 12's 6.1 kernel carries), in our own layout.
//
// Why a target of its own at the bottom floor: the tuner room programs a
// tuner by it, and the drivers that play or bridge a tuner (the simulator,
// the V4L2 bridge) must decode the same messages by the same table; a driver
// may see only the record header and the INI lookup, never a room of the
// program. So the table is data beside the record header, needing nothing,
// and each side does its own arithmetic on it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rastel::tuner_table {

// Which standards a set of parameters serves (the kernel's param_type).
enum class ParamKind : std::uint8_t { Pal, Secam, Ntsc, Radio, Digital };

// The television standards Rastel offers, each standing for one V4L2
// standard set (see the tuner room's tuner_types.h for the sets).
enum class TvStandard : std::uint8_t { BG, DK, I, L, Lprime, M, N, NtscJ };

// One band: frequencies (62.5 kHz units) up to and including Limit take this
// control and band byte.
struct TunerBand {
    std::uint16_t Limit;
    std::uint8_t Control;
    std::uint8_t Band;
};

struct TunerParams {
    ParamKind Kind;
    std::span<const TunerBand> Bands;
    bool CbFirstIfLowerFreq = false;  // control and band go first when the divider goes down
    bool HasTda9887 = false;
    // The TDA9887's configuration, as the kernel's tuner_params bits.
    bool Port1FmHighSensitivity = false;
    bool Port2FmHighSensitivity = false;
    bool FmGainNormal = false;
    bool IntercarrierMode = false;
    bool Port1Active = false;
    bool Port2Active = false;
    bool Port1InvertForSecamLc = false;
    bool Port2InvertForSecamLc = false;
    bool Port1SetForFmMono = false;
    bool DefaultPllGating18 = false;
    std::uint8_t RadioIf = 0;  // 0: 10.7 MHz, 1: 33.3 MHz, 2: 41.3 MHz
    // Take-over points per band (0: the demodulator's own), for PAL-like and
    // for SECAM L standards.
    std::int8_t TopLow = 0, TopMid = 0, TopHigh = 0;
    std::int8_t TopSecamLow = 0, TopSecamMid = 0, TopSecamHigh = 0;
};

// What tuner-simple and tuner-core do for a type beyond the table's bytes.
enum class Quirk : std::uint8_t {
    None,
    Fi1216mfStandard,    // band byte bits 1..0 from the standard (L 3, L' 2, others 1)
    Temic4046Standard,   // band byte bits 3..0 from the standard (B/G 0xC, I 5, D/K 9, L 0xA)
    Fq1216meStandard,    // band byte bits 3..0 from the standard (B/G, D/K 9, I 1, L 0xB)
    Fcv1236dNtscInput,   // band byte bits 1..0 = 2: the NTSC input
    Tuv1236dMode,        // two writes to 0x14 before the message; bit 6 of the band byte clear
    Microtune4042Pump,   // charge pump on in the message, then the message again with it off
    AuxAgcFq1216lme,     // an aux byte 0x60 after the message (external AGC)
    AuxTdvsH06xf,        // an aux byte 0x20 after the message
    StartupFmd1216me,    // tuner-core's two start-up writes (0B DC 9C 60, 0B DC 86 54)
    StartupTd1316,       // tuner-core's start-up write (0B DC 86 A4)
};

// How the status byte says stereo in radio mode (tuner-simple's tuner_stereo).
enum class FmStereo : std::uint8_t {
    Bit4,       // bit 4 (0x10), TUNER_STEREO: the kernel's default
    Level4,     // the low three bits read 4, TUNER_STEREO_MK3: the MK3 family
    Always,     // always: the kernel tests status | 0x10 for the FM1216 MK5
};

struct TunerType {
    int Number;                // the kernel's type number (tuner=)
    std::string_view Name;     // the kernel's name string, as dmesg shows it
    std::string_view KernelId; // the kernel's TUNER_ constant, without TUNER_
    std::span<const TunerParams> Params;  // analog only; the first is the default
    TvStandard MadeFor;        // the standard the type is sold for
    Quirk Quirks = Quirk::None;
    // The bits of the band byte the standard chooses (the multi-standard
    // types'): a decoder leaves them out when it finds the band.
    std::uint8_t StandardBits = 0;
    // FM radio: the band byte simple_radio_bandswitch gives, and whether the
    // kernel says the tuner has FM at all (four types it says have none; it
    // still sends the FQ1216LME MK3 and FQ1236 MK5 the low band, 0x01, and the
    // other two no band byte of its own).
    std::uint8_t FmBand = 0xA4;
    bool HasFm = true;
    // The kernel's own range for the hybrid types (62.5 kHz units), 0: none.
    std::uint16_t Min = 0, Max = 0;
    // The control byte simple_radio_bandswitch puts over the one made of the
    // first band's with the 50 kHz ratio (the FM1216 MK5's 0x88); 0: none.
    std::uint8_t FmControl = 0;
    // The aux byte written after the FM message with the control byte 0x98
    // (the FM1216ME MK3's 0x20, its take-over point); 0: no such write.
    std::uint8_t FmAux = 0;
    // How tuner_stereo reads stereo from the status byte in radio mode.
    FmStereo FmStereoRule = FmStereo::Bit4;
};

// The kernel's types that are not simple PLL tuners for analog television.
struct RefusedType {
    int Number;
    std::string_view Name;
    std::string_view KernelId;
    std::string_view Reason;
    // Chip names it goes by besides (TDA8290, XC3028 ...), space-separated.
    std::string_view Aliases;
};

// Every type taken, in the kernel's number order.
std::span<const TunerType> Types();
std::span<const RefusedType> Refused();
// By number; nullptr when not in the table.
const TunerType* Numbered(int number);
// By the kernel's number, its name or a short form of it (see the tuner
// room's FindTunerType); nullptr with why, naming the text, in *why.
const TunerType* Find(std::string_view text, std::string* why);

// "B/G", "D/K", "I", "L", "L'", "M", "N", "NTSC-J".
std::string_view StandardName(TvStandard standard);
// Those names without case, and the other ways they are written (see the
// tuner room's TvStandardNamed); false for anything else.
bool StandardNamed(std::string_view text, TvStandard& standard);

// The picture IF the kernel adds for a standard, in 62.5 kHz units.
int IfUnits(TvStandard standard);
// The parameters the kernel uses for television with this standard: those of
// the standard's kind (PAL for B/G, D/K, I, L; SECAM for L'; NTSC for M, N,
// NTSC-J), or the first when the type has none of that kind.
const TunerParams& TvParams(const TunerType& type, TvStandard standard);

// The range a type tunes television over, in 62.5 kHz units: its own where
// the kernel gives one (the hybrid types), else tuner-core's 44 to 958 MHz;
// the top cut at the top band's limit for the standard where that is lower
// (the kernel tunes nothing above it).
void RangeUnits(const TunerType& type, TvStandard standard, std::uint32_t& low, std::uint32_t& high);

}  // namespace rastel::tuner_table
