#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "rds/block_source.h"
#include "sys/sys_calls.h"

namespace rastel {

// A V4L2 radio node that gives RDS as blocks (V4L2_CAP_RDS_CAPTURE with
// read(), V4L2_TUNER_CAP_RDS_BLOCK_IO): three bytes a block, as struct
// v4l2_rds_data, the driver's own buffer of them behind a non-blocking
// descriptor. It reaches the device only through the system-call seam, so
// tests give it a fake one.
class RadioNodeSource final : public BlockSource {
public:
    RadioNodeSource(driver::SysCalls sys, std::string device);
    ~RadioNodeSource() override;

    // Opens the node and checks that it gives blocks. False with the reason
    // ("/dev/radio0: gives no RDS blocks (...)").
    bool Start(std::string& why) override;
    void Stop() override;
    // Reads what the driver still holds of the last station and drops it.
    void Restart() override;
    Next Wait(std::vector<v4l2_rds_data>& blocks, std::string& why, std::chrono::milliseconds atMost) override;

    const std::string& Device() const { return device_; }

private:
    int Ioctl(unsigned long request, void* argument) const;
    bool Fail(std::string& why, const std::string& what);
    // Reads what is ready, appending its whole blocks; -1 with errno when the
    // read failed, else the bytes read.
    long ReadReady(std::vector<v4l2_rds_data>* blocks);

    driver::SysCalls sys_;
    std::string device_;
    int fd_ = -1;
    // A block's first bytes when a read ended inside it; the driver gives
    // whole blocks, but a block cut in two must not shift every later one.
    std::vector<std::uint8_t> partial_;
};

}  // namespace rastel
