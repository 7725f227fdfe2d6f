#pragma once
// The analog tuner types Rastel speaks besides its own FI1216 module: the
// Linux kernel's table of "simple" four-byte PLL tuners (tuner-types.c, read
// by tuner-simple.c), as data, and the arithmetic the kernel's driver uses on
// it. A card's tuner is named by the kernel's type number (tuner=38, as
// dmesg says "type set to 38") or by the kernel's name for it, so a user can
// take either from their own system.
//
// The table itself lives in the bottom-floor target tuner_table (the
// simulated tuner and the V4L2 bridge decode messages by it, and a driver may
// see nothing of the tuner room); this header is the tuner room's view of it
// and the only one the rest of the program uses.
//
// Units: frequencies are in the kernel's television units of 62.5 kHz
// (1/16 MHz), as V4L2 hands them to tuner-simple; I2C addresses are 8-bit
// write addresses as on Rastel's bus (the kernel's 7-bit 0x61 is 0xC2 here).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tuner_table/tuner_table.h"

namespace rastel {

// The tuner table's records, under the tuner room's names.
using TunerType = tuner_table::TunerType;
using TunerParams = tuner_table::TunerParams;
using TunerBand = tuner_table::TunerBand;
using TunerParamKind = tuner_table::ParamKind;
using RefusedTunerType = tuner_table::RefusedType;

// The television standards a user can pick. Each stands for one V4L2
// standard set, the one a V4L2 application would ask the kernel for, and the
// kernel's choices (IF, the table's PAL/SECAM/NTSC parameters, the
// multi-standard band bits, the TDA9887's modes) are made from that set.
//   B/G    V4L2_STD_PAL_BG        38.9 MHz   PAL parameters
//   D/K    V4L2_STD_PAL_DK        38.9 MHz   PAL parameters
//   I      V4L2_STD_PAL_I         38.9 MHz   PAL parameters
//   L      V4L2_STD_SECAM_L       38.9 MHz   PAL parameters (the kernel's choice)
//   L'     V4L2_STD_SECAM_LC      33.95 MHz  SECAM parameters
//   M      V4L2_STD_NTSC_M        45.75 MHz  NTSC parameters
//   N      V4L2_STD_PAL_Nc        45.75 MHz  NTSC parameters
// (N is Argentina's N, PAL-Nc: the kernel's TDA9887 table would give plain
// PAL-N a 38.9 MHz video IF beside the tuner's 45.75.)
//   NTSC-J V4L2_STD_NTSC_M_JP     58.75 MHz  NTSC parameters
using TvStandard = tuner_table::TvStandard;  // BG, DK, I, L, Lprime, M, N, NtscJ
inline constexpr std::array<TvStandard, 8> kTvStandards = {
    TvStandard::BG, TvStandard::DK, TvStandard::I, TvStandard::L,
    TvStandard::Lprime, TvStandard::M, TvStandard::N, TvStandard::NtscJ};

// "B/G", "D/K", "I", "L", "L'", "M", "N", "NTSC-J".
std::string_view TvStandardName(TvStandard standard);
// The names above without case, spaces, '-', '_' or '/'; also "PAL-BG",
// "PAL-DK", "PAL-I", "SECAM-L", "LC", "L-prime", "SECAM-L'" for L', "NTSC",
// "NTSC-M" for M, "PAL-N", "PAL-Nc" for N, "NTSC-JP", "J" for NTSC-J.
// Nothing for anything else.
std::optional<TvStandard> TvStandardNamed(std::string_view text);
// The V4L2 standard set it stands for (V4L2_STD_* bits, as videodev2.h).
std::uint64_t V4l2StandardSet(TvStandard standard);
// The picture IF offset the kernel adds to the frequency, in 62.5 kHz units
// (623, 543, 732 or 940: 38.9, 33.95, 45.75, 58.75 MHz in the kernel's whole
// numbers).
int PictureIfUnits(TvStandard standard);

// Every type of the table, in the kernel's number order (numbers are not all
// present: refused ones are missing).
std::span<const TunerType> AllTunerTypes();
// The kernel's types Rastel does not take, each with why.
std::span<const RefusedTunerType> RefusedTunerTypes();

// A type looked up from what the user wrote.
struct TunerTypeLookup {
    const TunerType* Type = nullptr;  // nothing when not found or refused
    // Empty when found; otherwise why not, naming the value: "tuner type
    // \"54\" (Philips TDA8290+75) is not a simple PLL tuner: ..." or
    // "unknown tuner type \"FOO\"".
    std::string Error;
};
// By the kernel's number ("38"), its name string matched without case
// ("Philips PAL/SECAM multi (FM1216ME MK3)"), or a short form of it: any of
// the model names in the kernel's name ("FM1216ME MK3", "FM1216ME_MK3",
// "fm1216me-mk3": spaces, '_' and '-' alike) that names one type only.
TunerTypeLookup FindTunerType(std::string_view text);
// By number only; nothing when the number is not in the table.
const TunerType* TunerTypeNumbered(int number);

// The standard a type is made for: what is used when the settings name none.
TvStandard DefaultStandard(const TunerType& type);
// The parameters the kernel tunes this type with for this standard (those of
// the standard's kind, PAL, SECAM or NTSC, else the type's first): their
// bands, lowest first, are the ones TelevisionWrites chooses from.
const TunerParams& ParamsFor(const TunerType& type, TvStandard standard);
// The index of the band of those parameters that `units` falls in: the first
// whose limit is not below it, the last when it is above them all.
int BandIndexFor(const TunerParams& params, std::uint32_t units);

// The range a type tunes television over with this standard, in 62.5 kHz
// units: its own where the kernel gives one (the hybrid types), else
// tuner-core's 44 to 958 MHz, cut at the top band's limit where that is lower.
void TvRangeUnits(const TunerType& type, TvStandard standard, std::uint32_t& low, std::uint32_t& high);

// One write on the bus: the 8-bit write address and the bytes.
struct I2cWrite {
    std::uint8_t Address = 0;
    std::vector<std::uint8_t> Bytes;
    friend bool operator==(const I2cWrite&, const I2cWrite&) = default;
};

// What tuning television produces, as tuner-simple's simple_set_tv_freq
// does it (with the module's offset parameter 0 and no atv_input given).
struct TvTuning {
    // Every write to the tuner and beside it, in the order the kernel makes
    // them: for the TUV1236D its two mode writes to 0x14 first; the four
    // programming bytes to tunerAddress; then the aux byte write some types
    // take (FQ1216LME MK3: external AGC; LG TDVS-H06xF), or the second
    // message of the Microtune 4042 FI5 with the charge pump off (the kernel
    // sends it once the PLL has locked, if it does within 1 ms; here always).
    // The TDA9887's write is not among them: see Tda9887For.
    std::vector<I2cWrite> Writes;
    std::uint16_t Divider = 0;  // the new last divider, to hand to the next tune
    int BandIndex = 0;          // the band of the parameters chosen, 0 first
    // The frequency actually tuned, in 62.5 kHz units: the one asked for, or
    // the top band's limit when it was above every limit (the kernel's clamp).
    std::uint32_t Units = 0;
};
// Tuning television to `units` (62.5 kHz) with `standard` on the tuner at
// tunerAddress, the divider of the last message sent being lastDivider (the
// kernel's last_div; nothing before the first message, which is 0 to the
// kernel). Band: the first whose limit is not below units (the kernel's
// `frequency > limit` moves on). Divider: units + PictureIfUnits(standard),
// 16 bits, the top bit of the first byte cut as the kernel sends it. Byte
// order: control and band first when the parameters say
// cb_first_if_lower_freq and the divider is below lastDivider. The band
// byte takes the standard bits of the multi-standard types (FI1216MF,
// Temic 4046 FM5, FQ1216ME, FCV1236D), the control byte the Microtune's
// charge pump, as simple_std_setup sets them. tuner-core's own clamp of the
// frequency to 44..958 MHz, made before tuner-simple sees it, is not applied.
TvTuning TelevisionWrites(const TunerType& type, std::uint8_t tunerAddress, std::uint32_t units,
                          TvStandard standard, std::optional<std::uint16_t> lastDivider);

// What tuner-core writes to the tuner when its type is set, before any tune
// (the FMD1216ME/MEX MK3's and the TD1316's own start-up bytes); nothing for
// the other types.
std::vector<I2cWrite> StartupWrites(const TunerType& type, std::uint8_t tunerAddress);

// The TDA9887 IF demodulator beside the tuner. The kernel finds it at 7-bit
// 0x43 or 0x4b (0x86 or 0x96 here; tuner-core probes 0x42, 0x43, 0x4a, 0x4b
// for it), and writes it as four bytes: sub-address 0, then B, C, E.
inline constexpr std::array<std::uint8_t, 2> kTda9887Addresses = {0x86, 0x96};
struct Tda9887Bytes {
    std::uint8_t B = 0, C = 0, E = 0;
    friend bool operator==(const Tda9887Bytes&, const Tda9887Bytes&) = default;
};
// B, C, E as tda9887.c computes them for television with `standard`, from the
// configuration simple_set_tv_freq hands it for this type at `units` (the
// ports, intercarrier mode, the take-over point of the band the frequency
// falls in, PLL gating): the TOP depends on the band, so the bytes may differ
// between bands of one standard. The tda9887 module's own parameters are at
// their defaults (no port1=/port2=/qss=/adjust= given). Nothing when the
// type's parameters for the standard have no TDA9887.
std::optional<Tda9887Bytes> Tda9887For(const TunerType& type, TvStandard standard, std::uint32_t units);
// The write that sets them: {0x00, B, C, E}.
std::array<std::uint8_t, 4> Tda9887Message(const Tda9887Bytes& bytes);

}  // namespace rastel
