/*
 * Carries TI2CRequest transfers to an i2c-dev device node. Transfer checks a request, opens the
 * device on first use through EnsureOpen, then sends it as one I2C_RDWR ioctl, or through
 * SmbusTransfer when the adapter lacks plain I2C. EnsureOpen records what the adapter can do in
 * funcs_, plainI2c_ and smbus_, which both paths read. slave_ holds the address last set for SMBus
 * calls. LoadSettings and DeviceForAdapter choose which node is opened.
 */
#include "i2cdev_bus.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "config/config_file.h"
#include "shared/request_check.h"
#include "sys/open_device.h"

namespace rastel::i2cdev {

Settings LoadSettings() {
    Settings s;
    const auto path = FindAtiVideoIni();
    // No ini file, or one that cannot be loaded, leaves the built-in defaults.
    if (!path) return s;
    const IniLoad ini = LoadIniFile(*path);  // once, for both keys
    if (!ini.file) return s;
    // An empty Device= keeps the default node, while Adapter= is taken even when empty, which
    // leaves selection by name off.
    if (auto device = ini.file->Value("I2CBusDriver", "Device"); device && !device->empty()) s.Device = *device;
    if (auto adapter = ini.file->Value("I2CBusDriver", "Adapter")) s.Adapter = *adapter;
    return s;
}

std::string DeviceForAdapter(const std::string& sysfsRoot, const std::string& adapterName) {
    std::error_code ec;
    // The error_code overload means a missing sysfs root yields no entries, and so an empty
    // result, instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(sysfsRoot, ec)) {
        std::ifstream in(entry.path() / "name");
        std::string name;
        std::getline(in, name);
        // Only the first line of each entry's name file is compared, and entry i2c-1 gives
        // /dev/i2c-1.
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
    // A configured adapter name overrides Device. When no adapter matches, nothing is opened and
    // the next request looks again.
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
    // If the functionality query fails, the adapter is taken to support nothing.
    if (sys_.ioctl(fd, I2C_FUNCS, &funcs_) != 0) funcs_ = 0;
    plainI2c_ = (funcs_ & I2C_FUNC_I2C) != 0;
    constexpr unsigned long kSmbusNeeds =
        I2C_FUNC_SMBUS_WRITE_BYTE | I2C_FUNC_SMBUS_WRITE_I2C_BLOCK | I2C_FUNC_SMBUS_READ_BYTE;
    // SMBus mode needs all three kinds the tuner's transfers map to, not just one of them.
    smbus_ = (funcs_ & kSmbusNeeds) == kSmbusNeeds;
    // The device stays open even then, and each transfer is later refused by SmbusTransfer with
    // kNotPlainI2c.
    if (!plainI2c_ && !smbus_) {
        say_("funcs", "the adapter on " + device +
                          " can do neither plain I2C transfers (I2C_FUNC_I2C) nor the SMBus ones the tuner needs");
    }
    // fd_ is set only on success, so a failed open is tried again on the next request.
    fd_ = fd;
    return true;
}

// The tuner's transfers in SMBus form, where they have one. The address is
// set once per change, as i2c-dev wants it for SMBus calls.
std::uint16_t I2cDevBus::SmbusTransfer(const TI2CRequest& r) {
    // The request carries the 8-bit address with its R/W bit, so 0xC2 becomes 0x61.
    const int address = r.BusAddress >> 1;
    if (!smbus_) return kNotPlainI2c;  // said once when the device was opened
    i2c_smbus_data data{};
    i2c_smbus_ioctl_data call{};
    call.data = &data;
    if (r.WriteCount == 1 && r.ReadCount == 0 && (funcs_ & I2C_FUNC_SMBUS_WRITE_BYTE)) {
        call.read_write = I2C_SMBUS_WRITE;
        call.command = r.WriteData[0];
        call.size = I2C_SMBUS_BYTE;
    } else if (r.WriteCount >= 2 && r.WriteCount <= I2C_SMBUS_BLOCK_MAX + 1 && r.ReadCount == 0 &&
               (funcs_ & I2C_FUNC_SMBUS_WRITE_I2C_BLOCK)) {
        call.read_write = I2C_SMBUS_WRITE;
        call.command = r.WriteData[0];
        call.size = I2C_SMBUS_I2C_BLOCK_DATA;
        // For WriteCount 4, WriteData[0] is the command, block[0] is 3 and block[1..3] are the
        // other three bytes.
        data.block[0] = static_cast<__u8>(r.WriteCount - 1);
        std::memcpy(&data.block[1], r.WriteData + 1, r.WriteCount - 1u);
    } else if (r.WriteCount == 0 && r.ReadCount == 1 && (funcs_ & I2C_FUNC_SMBUS_READ_BYTE)) {
        // The received byte lands in data.byte and is copied out after the ioctl.
        call.read_write = I2C_SMBUS_READ;
        call.size = I2C_SMBUS_BYTE;
    } else {
        say_("smbus", "the adapter speaks SMBus only, and a transfer of " + std::to_string(r.WriteCount) +
                          " bytes out and " + std::to_string(r.ReadCount) + " in has no SMBus form");
        return kNotPlainI2c;
    }
    // On a failed I2C_SLAVE, slave_ is left as it was, so the next transfer tries to set the
    // address again.
    if (slave_ != address) {
        unsigned long target = static_cast<unsigned long>(address);
        if (sys_.ioctl(fd_, I2C_SLAVE, reinterpret_cast<void*>(target)) != 0) {
            if (errno == EBUSY) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02x", address);
                say_("busy", std::string("a kernel driver holds address ") + hex +
                                 " (the tuner module?); unbind it, or use librastel-v4l2.so");
            }
            return kTransferFailed;
        }
        slave_ = address;
    }
    if (sys_.ioctl(fd_, I2C_SMBUS, &call) != 0) return kTransferFailed;
    if (call.read_write == I2C_SMBUS_READ) r.ReadData[0] = data.byte;
    return 0;
}

void I2cDevBus::Access(TI2CRequest& request) { request.ResultCode = Transfer(request); }

std::uint16_t I2cDevBus::Transfer(TI2CRequest& r) {
    const bool writes = r.WriteCount > 0, reads = r.ReadCount > 0;
    // Validation comes before EnsureOpen, so a malformed request never opens the device.
    if (!driver::RequestIsWellFormed(r, kMaxMessageLength) || r.BusAddress > 0xFF) return kBadCounts;
    if (!EnsureOpen()) return kNotOpened;
    if (!plainI2c_) return SmbusTransfer(r);

    // The kernel wants the 7-bit address; the R/W bit is the message's flag.
    const auto address = static_cast<__u16>(r.BusAddress >> 1);
    i2c_msg messages[2];
    __u32 count = 0;
    if (writes) messages[count++] = {address, 0, r.WriteCount, r.WriteData};
    // Both messages go in one ioctl, the write first.
    if (reads) messages[count++] = {address, I2C_M_RD, r.ReadCount, r.ReadData};  // after a write: a repeated start
    i2c_rdwr_ioctl_data data{messages, count};
    return sys_.ioctl(fd_, I2C_RDWR, &data) < 0 ? kTransferFailed : 0;
}

}  // namespace rastel::i2cdev
