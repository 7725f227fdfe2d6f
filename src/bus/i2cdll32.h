#pragma once
#include <rastel/i2c_request.h>

#include <optional>
#include <string>

#include "bus/bus.h"

namespace rastel {

inline constexpr const char* kDefaultDriverName = "ATI_I2C.DLL";
inline constexpr std::size_t kDriverNameBufferSize = 512;  // including the terminating zero

// Loads the bus driver library and hands it one TI2CRequest per transfer.
// Without a usable driver every transfer succeeds without effect.
class I2cdll32 final : public Bus {
public:
    I2cdll32() = default;
    ~I2cdll32() override;
    I2cdll32(const I2cdll32&) = delete;
    I2cdll32& operator=(const I2cdll32&) = delete;

    // Loads the named driver (a bare name goes through the library search,
    // a name with a slash is a path). True only when its entry point was
    // found; otherwise OpenError() says why, for the face to show.
    bool OpenI2CBus(const std::string& libraryName);
    const std::string& OpenError() const { return openError_; }
    void CloseI2CBus();

    [[nodiscard]] bool I2CWrite(std::uint8_t address, std::span<const std::uint8_t> data) override;
    [[nodiscard]] bool I2CWriteRead(std::uint8_t address, std::span<const std::uint8_t> data, std::uint8_t* buffer,
                      std::uint16_t count) override;

    bool HasLibrary() const { return handle_ != nullptr; }
    // An optional entry point of the loaded driver beside I2CAccess (the
    // simulator's RastelSimTuning); nullptr when it has none.
    void* Entry(const char* name) const;

private:
    bool Transfer(std::uint8_t address, std::span<const std::uint8_t> data, std::uint8_t* buffer,
                  std::uint16_t count);

    void* handle_ = nullptr;
    std::string openError_;
    I2CAccessFunc access_ = nullptr;
};

}  // namespace rastel
