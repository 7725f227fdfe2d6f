// Arbitrary request records into the i2c-dev driver, with the kernel stood in
// for: no message with counts out of range, or a buffer shorter than its
// count, may ever reach the I2C_RDWR ioctl.
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "i2cdev/i2cdev_bus.h"

namespace {

int FakeOpen(const char*, int) { return 3; }
int FakeClose(int) { return 0; }

int FakeIoctl(int, unsigned long request, void* argument) {
    if (request == I2C_FUNCS) {
        *static_cast<unsigned long*>(argument) = I2C_FUNC_I2C;
        return 0;
    }
    if (request != I2C_RDWR) return -1;
    const auto* data = static_cast<i2c_rdwr_ioctl_data*>(argument);
    if (data->nmsgs < 1 || data->nmsgs > 2) std::abort();
    for (__u32 i = 0; i < data->nmsgs; ++i) {
        const i2c_msg& m = data->msgs[i];
        if (m.len == 0 || m.len > rastel::i2cdev::kMaxMessageLength || !m.buf || m.addr > 0x7F) std::abort();
        // Touch every byte the kernel would: AddressSanitizer catches a short buffer.
        if (m.flags & I2C_M_RD) std::memset(m.buf, 0x42, m.len);
        else {
            volatile std::uint8_t sum = 0;
            for (__u16 j = 0; j < m.len; ++j) sum = static_cast<std::uint8_t>(sum + m.buf[j]);
        }
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rastel::fuzz::Input in(data, size);
    rastel::i2cdev::I2cDevBus bus({FakeOpen, FakeIoctl, FakeClose}, rastel::i2cdev::Settings{});
    while (in.Left() > 0) {
        const auto flags = in.Take<std::uint8_t>();
        TI2CRequest r{};
        r.BusAddress = in.Take<std::uint16_t>();
        r.WriteCount = in.Take<std::uint16_t>();
        r.ReadCount = in.Take<std::uint16_t>();
        if (!(flags & 4)) {  // mostly small counts, so most requests get through
            r.WriteCount %= 16;
            r.ReadCount %= 16;
        }
        // Buffers exactly as long as the counts say, or missing.
        std::vector<std::uint8_t> write(r.WriteCount), read(r.ReadCount);
        const std::string_view bytes = in.TakeBytes(r.WriteCount);
        if (!bytes.empty()) std::memcpy(write.data(), bytes.data(), bytes.size());
        r.WriteData = (flags & 1) || write.empty() ? nullptr : write.data();
        r.ReadData = (flags & 2) || read.empty() ? nullptr : read.data();
        bus.Access(r);
        if (r.ResultCode > 4) std::abort();
    }
    return 0;
}
