#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include <rastel/tuner_status.h>

#include "bus/bus.h"
#include "common/dialogs.h"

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

// The language spoken to an FI1216-class tuner over the bus.
class Tuner {
public:
    Tuner(Bus& bus, Dialogs& dialogs) : bus_(bus), dialogs_(dialogs) {}

    // Tries each address of kProbeOrder with a one-byte write of 0x00; the first
    // that answers becomes DevicePort. Nothing when none answers.
    std::optional<std::uint8_t> Probe();

    // Sends the programming message for f; a failed write shows its error box
    // and returns true once the box is closed.
    [[nodiscard]] bool SendProgramming(double mhz, double lastFreq, const TuneSettings& settings);

    // One status byte from DevicePort + 1; on failure the error box has been
    // shown and nothing is returned. TuningCore::ReadStatus is the status
    // display's read on top of this one, 0 on failure.
    std::optional<std::uint8_t> ReadStatusByte();

    // The tuner's I2C write address (DEVICE_PORT), not a TCP port.
    std::uint8_t DevicePort = kDefaultDevicePort;

private:
    Bus& bus_;
    Dialogs& dialogs_;
};

}  // namespace rastel
