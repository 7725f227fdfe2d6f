/*
 * Drives the FM side of a kernel tuner type over I2C, sharing the Tuner with television. Tune sets
 * the TDA9887 demodulator for radio once, sends the type's radio writes, and records their divider
 * on the Tuner so the next television tune knows it. Read fetches the single status byte at the
 * tuner's port plus one. Failures leave their message in why.
 */
#include "tuning/radio_i2c.h"

#include <cmath>

#include "common/sys.h"
#include "tuner/radio.h"

namespace rastel {

// Returns true on failure, as the bus call it wraps does, with why filled in; returns false when
// the bytes went out.
bool I2cRadio::Write(std::uint8_t address, std::span<const std::uint8_t> bytes, std::string& why) {
    if (!bus_.I2CWrite(address, bytes)) return false;
    why = "error writing " + std::to_string(bytes.size()) + " bytes to port 0x" + ByteToHex(address);
    return true;
}

bool I2cRadio::Tune(double mhz, std::string& why) {
    const TunerType* type = tuner_.Type();
    if (!type) {
        why = "the FI1216 module has no FM radio";
        return false;
    }
    // Once, before the first tune: the television tunes set it again after.
    if (!demodulatorSet_) {
        if (const auto address = tuner_.DemodulatorAddress()) {
            if (const auto bytes = Tda9887ForRadio(*type, false)) {
                const auto message = Tda9887Message(*bytes);
                if (Write(*address, message, why)) return false;
                // The demodulator bytes are forgotten so that the next television tune sends its
                // own again.
                tuner_.ForgetDemodulatorBytes();
            }
        }
        demodulatorSet_ = true;
    }
    const auto units = static_cast<std::uint32_t>(std::lround(mhz * kRadioUnitsPerMHz));
    const RadioTuning tuning = RadioWrites(*type, tuner_.DevicePort, units, tuner_.LastDivider());
    for (const I2cWrite& w : tuning.Writes) {
        if (Write(w.Address, w.Bytes, why)) return false;
    }
    tuner_.AssumeLastDivider(tuning.Divider);
    return true;
}

std::optional<RadioSignal> I2cRadio::Read(std::string& why) {
    const auto readAddress = static_cast<std::uint8_t>(tuner_.DevicePort + 1);
    std::uint8_t status = 0;
    if (bus_.I2CWriteRead(readAddress, {}, &status, 1)) {
        why = "error reading from port 0x" + ByteToHex(readAddress);
        return std::nullopt;
    }
    const RadioStatus decoded = DecodeRadioStatus(*tuner_.Type(), status);
    RadioSignal signal;
    // Rounded to the nearest percent: a reading of 3 gives (300 + 3) / 7 = 43, and 7 gives 100.
    signal.Percent = (decoded.Signal * 100 + 3) / 7;
    signal.Stereo = decoded.Stereo;
    return signal;
}

}  // namespace rastel
