#include "i2cdev_bus.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/config_file.h"
#include "shared/request_check.h"
#include "sys/open_device.h"

namespace rastel::i2cdev {

Settings LoadSettings() {
    Settings s;
    if (auto path = FindAtiVideoIni()) {
        if (auto device = ReadIniValue(*path, "I2CBusDriver", "Device"); device && !device->empty()) s.Device = *device;
        if (auto adapter = ReadIniValue(*path, "I2CBusDriver", "Adapter")) s.Adapter = *adapter;
    }
    return s;
}

std::string DeviceForAdapter(const std::string& sysfsRoot, const std::string& adapterName) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sysfsRoot, ec)) {
        std::ifstream in(entry.path() / "name");
        std::string name;
        std::getline(in, name);
        if (name == adapterName) return "/dev/" + entry.path().filename().string();
    }
    return {};
}

I2cDevBus::~I2cDevBus() {
    if (fd_ >= 0) sys_.close(fd_);
}

bool I2cDevBus::EnsureOpen() {
    if (fd_ >= 0) return true;
    std::string device = settings_.Device;
    if (!settings_.Adapter.empty()) {
        device = DeviceForAdapter(settings_.SysfsRoot, settings_.Adapter);
        if (device.empty()) {
            say_("adapter", "no I2C adapter is named \"" + settings_.Adapter + "\" (see i2cdetect -l)");
            return false;
        }
    }
    static const driver::OpenAdvice advice{
        "is the i2c-dev module loaded? (modprobe i2c-dev)",
        "join the group that owns it (often i2c) or grant access with a udev rule"};
    const int fd = driver::OpenDevice(sys_, device, advice, say_);
    if (fd < 0) return false;
    unsigned long funcs = 0;
    plainI2c_ = sys_.ioctl(fd, I2C_FUNCS, &funcs) == 0 && (funcs & I2C_FUNC_I2C);
    if (!plainI2c_) say_("funcs", "the adapter on " + device + " cannot do plain I2C transfers (no I2C_FUNC_I2C)");
    fd_ = fd;
    return true;
}

void I2cDevBus::Access(TI2CRequest& request) { request.ResultCode = Transfer(request); }

std::uint16_t I2cDevBus::Transfer(TI2CRequest& r) {
    const bool writes = r.WriteCount > 0, reads = r.ReadCount > 0;
    if (!driver::RequestIsWellFormed(r, kMaxMessageLength) || r.BusAddress > 0xFF) return kBadCounts;
    if (!EnsureOpen()) return kNotOpened;
    if (!plainI2c_) return kNotPlainI2c;

    // The kernel wants the 7-bit address; the R/W bit is the message's flag.
    const auto address = static_cast<__u16>(r.BusAddress >> 1);
    i2c_msg messages[2];
    __u32 count = 0;
    if (writes) messages[count++] = {address, 0, r.WriteCount, r.WriteData};
    if (reads) messages[count++] = {address, I2C_M_RD, r.ReadCount, r.ReadData};  // after a write: a repeated start
    i2c_rdwr_ioctl_data data{messages, count};
    return sys_.ioctl(fd_, I2C_RDWR, &data) < 0 ? kTransferFailed : 0;
}

}  // namespace rastel::i2cdev
