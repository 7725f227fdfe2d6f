#pragma once
#include <rastel/i2c_request.h>

#include <cstdint>
#include <string>

#include "shared/say_once.h"
#include "sys/sys_calls.h"

namespace rastel::i2cdev {

// ResultCode values, one per cause.
inline constexpr std::uint16_t kNotOpened = 1;       // the device could not be opened or found
inline constexpr std::uint16_t kTransferFailed = 2;  // the adapter reported an error (no acknowledge, bus error)
inline constexpr std::uint16_t kBadCounts = 3;       // counts or buffers out of range
inline constexpr std::uint16_t kNotPlainI2c = 4;     // neither plain I2C nor an SMBus form for this transfer

inline constexpr std::uint16_t kMaxMessageLength = 8192;  // what the kernel takes in one i2c_msg

using driver::RealSysCalls;
using driver::SysCalls;

struct Settings {
    std::string Device = "/dev/i2c-0";
    std::string Adapter;                          // when set, picks the device by adapter name
    std::string SysfsRoot = "/sys/class/i2c-dev";
};

// Settings from [I2CBusDriver] of ativideo.ini.
Settings LoadSettings();

// The device for an adapter name, from sysfs: "/dev/i2c-N"; empty when none has it.
std::string DeviceForAdapter(const std::string& sysfsRoot, const std::string& adapterName);

// One I2C_RDWR ioctl per request on an i2c-dev device, opened on the first
// request and kept open. An adapter without plain I2C (SMBus only, as some
// are) gets the same bytes on the wire as SMBus transfers: one byte written is
// a "send byte", more (up to 33) an "I2C block write" whose first byte is the
// command, one byte read a "receive byte". Errors a user can act on are said
// once each.
class I2cDevBus {
public:
    I2cDevBus(SysCalls sys, Settings settings) : sys_(sys), settings_(std::move(settings)), say_("rastel-i2cdev") {}
    ~I2cDevBus();
    I2cDevBus(const I2cDevBus&) = delete;
    I2cDevBus& operator=(const I2cDevBus&) = delete;

    void Access(TI2CRequest& request);

private:
    std::uint16_t Transfer(TI2CRequest& request);
    std::uint16_t SmbusTransfer(const TI2CRequest& request);
    bool EnsureOpen();

    SysCalls sys_;
    Settings settings_;
    int fd_ = -1;
    bool plainI2c_ = false;
    unsigned long funcs_ = 0;
    bool smbus_ = false;  // the SMBus transfers the tuner needs, for an adapter without plain I2C
    int slave_ = -1;  // the 7-bit address the device is set to, for SMBus transfers
    driver::SayOnce say_;
};

}  // namespace rastel::i2cdev
