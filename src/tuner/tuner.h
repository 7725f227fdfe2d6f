#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include <rastel/tuner_status.h>

#include "bus/bus.h"
#include "common/dialogs.h"
#include "common/report.h"
#include "tuner/tuner_types.h"

namespace rastel {

// Write addresses the tuner may answer at, in the order they are probed.
inline constexpr std::array<std::uint8_t, 4> kProbeOrder = {0xC0, 0xC6, 0xC4, 0xC2};
inline constexpr std::uint8_t kDefaultDevicePort = 0xC0;

inline constexpr std::uint8_t kLockFlag = RASTEL_STATUS_LOCK;
inline constexpr std::uint8_t kAdcMask = RASTEL_STATUS_ADC_MASK;
inline bool IsLocked(std::uint8_t status) { return (status & kLockFlag) != 0; }
// 4 - ADC, signed: 2 is the centre of the AFC window, 0 and 4 its edges.
// ADC 5 to 7 lie outside the window's scale and give -1 to -3.
inline int AfcLevel(std::uint8_t status) { return 4 - (status & kAdcMask); }
inline constexpr int kAfcCentre = 4 - RASTEL_STATUS_ADC_CENTRE;

// What the programming message is built from.
struct TuneSettings {
    double StepsPerMHz = 16;
    bool FastTuning = false;
    bool PllDisabled = false;
    int RatioIndex = -1;  // selected entry of the precision list, -1 for none
    std::uint8_t Band = 0;
};

// The synthesiser divider for picture carrier f, computed in x87 extended
// precision, kept to 15 bits. The rounding steps are part of the result: where
// (f + 38.9) * steps is a whole number in exact arithmetic, the extended-precision
// sum and product decide between two neighbouring dividers (64.1 MHz at 16
// steps per MHz gives 1647), and every message the program sends depends on it.
std::uint16_t DividerFor(double mhz, double stepsPerMHz);

// DB1 DB2 CB BB, in that order.
std::array<std::uint8_t, 4> ProgrammingBytes(double mhz, const TuneSettings& settings);

// The message as sent: divider first when tuning up (f > lastFreq), control
// and band first when tuning down. Nothing when f equals lastFreq.
std::optional<std::array<std::uint8_t, 4>> ProgrammingMessage(double mhz, double lastFreq,
                                                              const TuneSettings& settings);

// The language spoken to the tuner over the bus: the FI1216 module's own, or
// a kernel type's (UseType).
class Tuner {
public:
    Tuner(Bus& bus, Dialogs& dialogs) : bus_(bus), dialogs_(dialogs) {}

    // A kernel type instead of the FI1216 module (nullptr: the module), tuned
    // for television with `standard`. Sends nothing.
    void UseType(const TunerType* type, TvStandard standard);
    const TunerType* Type() const { return type_; }
    TvStandard Standard() const { return standard_; }
    // Another standard: the IF demodulator is set for it with the next tune.
    void SetStandard(TvStandard standard);
    // Where what the tuner room says goes (the IF demodulator that does not
    // answer); nothing: dropped.
    void SetReporter(Reporter reporter) { say_ = std::move(reporter); }

    // Tries each address of kProbeOrder with a one-byte write of 0x00; the first
    // that answers becomes DevicePort. Nothing when none answers. For a kernel
    // type with a TDA9887 beside the tuner, that is looked for at 0x86 and
    // 0x96 the same way (the lone sub-address changes nothing in it): one that
    // does not answer is said once.
    std::optional<std::uint8_t> Probe();
    // What tuner-core sends a kernel type as it takes the type on (the
    // FMD1216ME/MEX MK3's and TD1316's own bytes), at the window's start-up
    // and not at every probe: a later process that only reads the status
    // finds the tuner where the last tune left it. True when a write failed
    // (its box shown).
    [[nodiscard]] bool SendStartupWrites();

    // Sends the programming message for f; a failed write shows its error box
    // and returns true once the box is closed.
    [[nodiscard]] bool SendProgramming(double mhz, double lastFreq, const TuneSettings& settings);

    // A kernel type's television tune to `units` (62.5 kHz): the TDA9887 set
    // first where its bytes for this standard and band differ from those it
    // was last sent, then the tuner's writes as the kernel makes them. A write
    // that fails shows its error box and ends the tune; returns true then,
    // once the box is closed. An IF demodulator that does not take its bytes
    // is said once, not boxed: the tuner still tunes without it.
    [[nodiscard]] bool SendTelevision(std::uint32_t units);
    // The divider of the last message (the kernel's last_div): its byte
    // order follows it. Nothing before the first.
    std::optional<std::uint16_t> LastDivider() const { return lastDivider_; }
    // An earlier process left the tuner there.
    void AssumeLastDivider(std::optional<std::uint16_t> divider) { lastDivider_ = divider; }

    // Where the TDA9887 answered at the probe; nothing when none did or the
    // type has none.
    std::optional<std::uint8_t> DemodulatorAddress() const { return tdaAddress_; }
    // Something else set the TDA9887 (the radio): the next television tune
    // sets it again.
    void ForgetDemodulatorBytes() { tdaSent_.reset(); }

    // One status byte from DevicePort + 1; on failure the error box has been
    // shown and nothing is returned. TuningCore::ReadStatus is the status
    // display's read on top of this one, 0 on failure.
    std::optional<std::uint8_t> ReadStatusByte();

    // The tuner's I2C write address (DEVICE_PORT), not a TCP port.
    std::uint8_t DevicePort = kDefaultDevicePort;

private:
    bool Write(std::uint8_t address, std::span<const std::uint8_t> bytes);
    void Say(Severity severity, const std::string& text);

    Bus& bus_;
    Dialogs& dialogs_;
    Reporter say_;
    const TunerType* type_ = nullptr;
    TvStandard standard_ = TvStandard::BG;
    std::optional<std::uint16_t> lastDivider_;
    std::optional<std::uint8_t> tdaAddress_;    // where the TDA9887 answered
    std::optional<Tda9887Bytes> tdaSent_;        // what it last took
    bool tdaSaid_ = false;                       // its silence was said
};

}  // namespace rastel
