#pragma once
#include <cstdint>
#include <span>

namespace rastel {

// Byte transfers on the I2C bus. Both return true when the transfer FAILED.
class Bus {
public:
    virtual ~Bus() = default;
    [[nodiscard]] virtual bool I2CWrite(std::uint8_t address, std::span<const std::uint8_t> data) = 0;
    // Writes data (may be empty) and reads count bytes into buffer, as one request.
    [[nodiscard]] virtual bool I2CWriteRead(std::uint8_t address, std::span<const std::uint8_t> data,
                              std::uint8_t* buffer, std::uint16_t count) = 0;
};

}  // namespace rastel
