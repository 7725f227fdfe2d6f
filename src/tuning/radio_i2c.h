#pragma once
#include <optional>
#include <string>

#include "bus/bus.h"
#include "tuner/tuner.h"
#include "tuning/radio_core.h"

namespace rastel {

// The radio of a kernel type with FM, over the bus: its FM programming as
// tuner-simple sends it, its TDA9887 set for FM radio before the first tune,
// and the status byte read in radio mode. The tuner has been probed; the
// television tunes that follow know the last divider it sent.
class I2cRadio final : public RadioTuner {
public:
    I2cRadio(Bus& bus, Tuner& tuner) : bus_(bus), tuner_(tuner) {}

    bool Tune(double mhz, std::string& why) override;
    std::optional<RadioSignal> Read(std::string& why) override;

private:
    bool Write(std::uint8_t address, std::span<const std::uint8_t> bytes, std::string& why);

    Bus& bus_;
    Tuner& tuner_;
    bool demodulatorSet_ = false;
};

}  // namespace rastel
