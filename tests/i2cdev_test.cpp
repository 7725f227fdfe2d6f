// The i2c-dev driver against a stand-in kernel: every open and ioctl goes
// through the driver's system-call seam.
#include "i2cdev/i2cdev_bus.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "fake_kernel.h"
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

namespace rastel::i2cdev {
namespace {

// One message as the kernel saw it: seven-bit address, flags (I2C_M_RD marks a read) and the bytes
// written. Reads keep no bytes, so a test compares only what went out, and the defaulted == lets
// EXPECT_EQ compare whole transfers.
struct Message {
    __u16 addr, flags;
    std::vector<__u8> data;
    bool operator==(const Message&) const = default;
};

// The stand-in kernel. The seam takes plain function pointers, so its state
// is this one object per test.
struct FakeKernel : testing::FakeDevice {
    // Answered to I2C_FUNCS. The default offers plain I2C, so the driver uses I2C_RDWR; a test
    // that leaves out I2C_FUNC_I2C steers it to I2C_SMBUS instead.
    unsigned long funcs = I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL;
    // When nonzero, each transfer is still recorded first and only then fails with this errno, so
    // a test sees both what was tried and the result code.
    int transferErrno = 0;
    // One entry per transfer ioctl, each a list of messages, so a write followed by a read in one
    // request shows as two messages in one entry.
    std::vector<std::vector<Message>> transfers;
    // Copied into every byte of every read buffer, on both paths.
    __u8 answer = 0x42;
    // I2C_SLAVE passes the address as an integer in the pointer argument. SMBus calls carry no
    // address, so they are recorded under this value.
    __u16 slave = 0;  // as I2C_SLAVE set it
};
// Set in SetUp and cleared in TearDown; FakeIoctl dereferences it without a check, so it may only
// run while a test is live.
FakeKernel* kernel = nullptr;

constexpr int kFd = 17;
using Calls = testing::FakeDeviceCalls<kernel, kFd>;

// Knows four requests: I2C_FUNCS, I2C_SLAVE, I2C_SMBUS and I2C_RDWR; anything else fails with
// ENOTTY. A descriptor that Calls::NotOurs reports is refused with -1 before the request is looked
// at.
int FakeIoctl(int fd, unsigned long request, void* argument) {
    if (Calls::NotOurs(fd)) return -1;
    if (request == I2C_FUNCS) {
        *static_cast<unsigned long*>(argument) = kernel->funcs;
        return 0;
    }
    if (request == I2C_SLAVE) {
        kernel->slave = static_cast<__u16>(reinterpret_cast<unsigned long>(argument));
        return 0;
    }
    if (request == I2C_SMBUS) {
        // Kept as the messages the adapter puts on the wire for it.
        auto* call = static_cast<i2c_smbus_ioctl_data*>(argument);
        // Only receive byte, send byte and I2C block write are understood; any other SMBus form
        // fails with EOPNOTSUPP and is not recorded.
        if (call->size == I2C_SMBUS_BYTE && call->read_write == I2C_SMBUS_READ) {
            call->data->byte = kernel->answer;
            kernel->transfers.push_back({{kernel->slave, I2C_M_RD, {}}});
        } else if (call->size == I2C_SMBUS_BYTE) {
            kernel->transfers.push_back({{kernel->slave, 0, {call->command}}});
        } else if (call->size == I2C_SMBUS_I2C_BLOCK_DATA && call->read_write == I2C_SMBUS_WRITE) {
            std::vector<__u8> bytes{call->command};
            // block[0] holds the length and the bytes follow from block[1], after the command
            // byte. A message 0D 0E 8E 91 arrives as command 0x0D with block {3, 0E, 8E, 91} and
            // is recorded as the same four bytes the I2C_RDWR path records.
            bytes.insert(bytes.end(), call->data->block + 1, call->data->block + 1 + call->data->block[0]);
            kernel->transfers.push_back({{kernel->slave, 0, bytes}});
        } else {
            errno = EOPNOTSUPP;
            return -1;
        }
        // Checked after recording, so a failed SMBus transfer still appears in transfers.
        if (kernel->transferErrno) {
            errno = kernel->transferErrno;
            return -1;
        }
        return 0;
    }
    if (request != I2C_RDWR) {
        errno = ENOTTY;
        return -1;
    }
    auto* data = static_cast<i2c_rdwr_ioctl_data*>(argument);
    std::vector<Message> seen;
    // Read messages get their buffer filled with answer and are recorded empty; write messages
    // keep a copy of their bytes.
    for (__u32 i = 0; i < data->nmsgs; ++i) {
        const i2c_msg& m = data->msgs[i];
        if (m.flags & I2C_M_RD) {
            for (__u16 j = 0; j < m.len; ++j) m.buf[j] = kernel->answer;
            seen.push_back({m.addr, m.flags, {}});
        } else {
            seen.push_back({m.addr, m.flags, {m.buf, m.buf + m.len}});
        }
    }
    kernel->transfers.push_back(seen);
    if (kernel->transferErrno) {
        errno = kernel->transferErrno;
        return -1;
    }
    // On success I2C_RDWR returns the number of messages, as the kernel does.
    return static_cast<int>(data->nmsgs);
}

class I2cDevTest : public ::testing::Test {
protected:
    void SetUp() override { kernel = &fake; }
    void TearDown() override { kernel = nullptr; }

    // Builds the driver on the fake open, ioctl and close; default Settings select /dev/i2c-0.
    std::unique_ptr<I2cDevBus> Bus(Settings s = {}) {
        return std::make_unique<I2cDevBus>(SysCalls{Calls::Open, FakeIoctl, Calls::Close}, s);
    }

    // Takes the eight-bit write form of the address, as given. WriteData points into bytes, so the
    // vector must outlive the request.
    static TI2CRequest Write(std::uint8_t address, std::vector<std::uint8_t>& bytes) {
        TI2CRequest r{};
        r.BusAddress = address;
        r.WriteCount = static_cast<std::uint16_t>(bytes.size());
        r.WriteData = bytes.data();
        return r;
    }
    static TI2CRequest Read(std::uint8_t address, std::uint8_t* buffer, std::uint16_t count) {
        TI2CRequest r{};
        r.BusAddress = address;
        r.ReadCount = count;
        r.ReadData = buffer;
        return r;
    }

    FakeKernel fake;
};

// 0xC0 and 0xC1 both reach the wire as 0x60 and 0xC2 as 0x61: the address is shifted right by one
// and the read bit dropped. A request that both writes and reads becomes one I2C_RDWR with two
// messages.
TEST_F(I2cDevTest, EachRequestIsOneRdwrWithTheSevenBitAddress) {
    auto bus = Bus();
    std::vector<std::uint8_t> probe = {0x00}, message = {0x0D, 0x0E, 0x8E, 0x91};
    TI2CRequest p = Write(0xC0, probe);
    bus->Access(p);
    TI2CRequest m = Write(0xC0, message);
    bus->Access(m);
    std::uint8_t status = 0;
    TI2CRequest s = Read(0xC1, &status, 1);
    bus->Access(s);
    TI2CRequest both = Write(0xC2, probe);
    both.ReadCount = 1;
    both.ReadData = &status;
    bus->Access(both);

    EXPECT_EQ(p.ResultCode, 0);
    EXPECT_EQ(m.ResultCode, 0);
    EXPECT_EQ(s.ResultCode, 0);
    EXPECT_EQ(status, 0x42);
    ASSERT_EQ(fake.transfers.size(), 4u);
    EXPECT_EQ(fake.transfers[0], (std::vector<Message>{{0x60, 0, {0x00}}}));
    EXPECT_EQ(fake.transfers[1], (std::vector<Message>{{0x60, 0, {0x0D, 0x0E, 0x8E, 0x91}}}));
    EXPECT_EQ(fake.transfers[2], (std::vector<Message>{{0x60, I2C_M_RD, {}}}));
    EXPECT_EQ(fake.transfers[3], (std::vector<Message>{{0x61, 0, {0x00}}, {0x61, I2C_M_RD, {}}}));
    // Four requests, one open: the device stays open between accesses.
    EXPECT_EQ(fake.opened, std::vector<std::string>{"/dev/i2c-0"}) << "opened once, kept open";
    bus.reset();
    EXPECT_EQ(fake.closed, 1) << "closed when the driver goes";
}

TEST_F(I2cDevTest, FailuresHaveTheirOwnResultCodes) {
    std::vector<std::uint8_t> probe = {0x00};
    {
        // Set before the bus is built, so the first transfer already fails.
        fake.transferErrno = EREMOTEIO;  // nobody acknowledged
        auto bus = Bus();
        TI2CRequest r = Write(0xC6, probe);
        ::testing::internal::CaptureStderr();
        bus->Access(r);
        EXPECT_EQ(r.ResultCode, kTransferFailed);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a missing tuner is no message";
    }
    {
        auto bus = Bus();
        // Zero counts, a null write buffer and a length past kMaxMessageLength each give
        // kBadCounts.
        TI2CRequest none{};  // nothing to write or read
        bus->Access(none);
        EXPECT_EQ(none.ResultCode, kBadCounts);
        TI2CRequest noBuffer = Write(0xC0, probe);
        noBuffer.WriteData = nullptr;
        bus->Access(noBuffer);
        EXPECT_EQ(noBuffer.ResultCode, kBadCounts);
        TI2CRequest tooLong = Write(0xC0, probe);
        tooLong.WriteCount = kMaxMessageLength + 1;
        bus->Access(tooLong);
        EXPECT_EQ(tooLong.ResultCode, kBadCounts);
    }
}

// An SMBus-only adapter (the kernel's i2c-stub, some chipsets' own) puts the
// same bytes on the wire, as SMBus transfers: the probe a send byte, the
// message an I2C block write, the status a receive byte.
TEST_F(I2cDevTest, AnSmbusOnlyAdapterGetsTheSameBytesInSmbusForm) {
    // No I2C_FUNC_I2C here, only SMBus forms including I2C block transfers.
    fake.funcs = I2C_FUNC_SMBUS_QUICK | I2C_FUNC_SMBUS_BYTE | I2C_FUNC_SMBUS_BYTE_DATA | I2C_FUNC_SMBUS_I2C_BLOCK;
    auto bus = Bus();
    std::vector<std::uint8_t> probe = {0x00}, message = {0x0D, 0x0E, 0x8E, 0x91};
    TI2CRequest p = Write(0xC0, probe);
    bus->Access(p);
    TI2CRequest m = Write(0xC0, message);
    bus->Access(m);
    std::uint8_t status = 0;
    TI2CRequest s = Read(0xC1, &status, 1);
    bus->Access(s);
    EXPECT_EQ(p.ResultCode, 0);
    EXPECT_EQ(m.ResultCode, 0);
    EXPECT_EQ(s.ResultCode, 0);
    EXPECT_EQ(status, 0x42);
    // The recorded messages match the I2C_RDWR test exactly: same wire bytes, other form.
    ASSERT_EQ(fake.transfers.size(), 3u);
    EXPECT_EQ(fake.transfers[0], (std::vector<Message>{{0x60, 0, {0x00}}}));
    EXPECT_EQ(fake.transfers[1], (std::vector<Message>{{0x60, 0, {0x0D, 0x0E, 0x8E, 0x91}}}));
    EXPECT_EQ(fake.transfers[2], (std::vector<Message>{{0x60, I2C_M_RD, {}}}));

    // No SMBus form: a write and a read in one, two bytes read. Said once.
    ::testing::internal::CaptureStderr();
    std::uint8_t two[2];
    TI2CRequest both = Write(0xC0, probe);
    both.ReadCount = 1;
    both.ReadData = two;
    bus->Access(both);
    TI2CRequest pair = Read(0xC1, two, 2);
    bus->Access(pair);
    // Neither request has an SMBus form; both get kNotPlainI2c, stderr gets one line for the two,
    // and no transfer reaches the kernel.
    EXPECT_EQ(both.ResultCode, kNotPlainI2c);
    EXPECT_EQ(pair.ResultCode, kNotPlainI2c);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(fake.transfers.size(), 3u);

    // The failing send still went to 0x61, which shows the driver moved I2C_SLAVE to 0xC2 shifted
    // right by one before sending.
    fake.transferErrno = ENXIO;  // nothing at that address
    TI2CRequest elsewhere = Write(0xC2, probe);
    bus->Access(elsewhere);
    EXPECT_EQ(elsewhere.ResultCode, kTransferFailed);
    EXPECT_EQ(fake.slave, 0x61);
}

TEST_F(I2cDevTest, ProblemsAUserCanFixAreSaidOnce) {
    const struct {
        const char* name;
        int openErrno;
        unsigned long funcs;
        std::uint16_t result;
        const char* says;
    } cases[] = {
        {"no device", ENOENT, I2C_FUNC_I2C, kNotOpened, "is the i2c-dev module loaded?"},
        {"no permission", EACCES, I2C_FUNC_I2C, kNotOpened, "permission denied on /dev/i2c-0"},
        {"SMBus without the tuner's transfers", 0, I2C_FUNC_SMBUS_QUICK, kNotPlainI2c,
         "can do neither plain I2C transfers"},
    };
    for (const auto& c : cases) {
        // A fresh fake for each case, its device part included, so opens and transfers from one
        // case don't leak into the next; kernel still points at it.
        fake = FakeKernel{};
        fake.openErrno = c.openErrno;
        fake.funcs = c.funcs;
        auto bus = Bus();
        std::vector<std::uint8_t> probe = {0x00};
        ::testing::internal::CaptureStderr();
        // Three tries, each with the same result code, but one line of stderr in all.
        for (int i = 0; i < 3; ++i) {
            TI2CRequest r = Write(0xC0, probe);
            bus->Access(r);
            EXPECT_EQ(r.ResultCode, c.result) << c.name;
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": said once, not per transfer";
        // In none of these cases does any transfer reach the kernel.
        EXPECT_TRUE(fake.transfers.empty()) << c.name;
    }
}

TEST_F(I2cDevTest, AnAdapterNamePicksTheDevice) {
    namespace fs = std::filesystem;
    // A per-process directory under the temp path, laid out like sysfs's i2c adapters, with a name
    // file in each.
    const fs::path root = fs::temp_directory_path() / ("rastel-sysfs-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const auto& [entry, name] : {std::pair{"i2c-0", "SMBus I801 adapter at efa0"}, {"i2c-3", "bt878 #0 [sw]"}}) {
        fs::create_directories(root / entry);
        std::ofstream(root / entry / "name") << name << "\n";
    }
    EXPECT_EQ(DeviceForAdapter(root.string(), "bt878 #0 [sw]"), "/dev/i2c-3");
    // The whole name must match: "bt878" alone finds no adapter and gives an empty path.
    EXPECT_EQ(DeviceForAdapter(root.string(), "bt878"), "");

    Settings s;
    s.SysfsRoot = root.string();
    s.Adapter = "bt878 #0 [sw]";
    std::vector<std::uint8_t> probe = {0x00};
    {
        auto bus = Bus(s);
        TI2CRequest r = Write(0xC0, probe);
        bus->Access(r);
        EXPECT_EQ(fake.opened, std::vector<std::string>{"/dev/i2c-3"});
    }
    // An unknown adapter name opens nothing: kNotOpened, and one line on stderr over two accesses.
    s.Adapter = "no such card";
    auto bus = Bus(s);
    ::testing::internal::CaptureStderr();
    TI2CRequest r = Write(0xC0, probe);
    bus->Access(r);
    bus->Access(r);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.ResultCode, kNotOpened);
    EXPECT_NE(err.find("no I2C adapter is named \"no such card\""), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    fs::remove_all(root);
}

}  // namespace
}  // namespace rastel::i2cdev
