#pragma once
#include <mutex>

#include "bus/bus.h"

namespace rastel {

// One bus for several threads: the tuning on its own, and beside it a chip
// that is polled on a thread of its own (the SAA6588 RDS decoder). Each
// transfer is whole on the wire before the next begins, whichever thread
// asks; the drivers behind it were written for one caller at a time.
class SerialBus final : public Bus {
public:
    explicit SerialBus(Bus& to) : to_(to) {}
    [[nodiscard]] bool I2CWrite(std::uint8_t address, std::span<const std::uint8_t> data) override {
        const std::lock_guard lock(mutex_);
        return to_.I2CWrite(address, data);
    }
    [[nodiscard]] bool I2CWriteRead(std::uint8_t address, std::span<const std::uint8_t> data, std::uint8_t* buffer,
                                    std::uint16_t count) override {
        const std::lock_guard lock(mutex_);
        return to_.I2CWriteRead(address, data, buffer, count);
    }

private:
    Bus& to_;
    std::mutex mutex_;
};

}  // namespace rastel
