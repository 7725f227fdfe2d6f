#pragma once
#include <linux/videodev2.h>

#include <chrono>
#include <string>
#include <vector>

namespace rastel {

// Where RDS blocks come from: a radio node's read(), or an SAA6588 polled
// over the bus. Called on the RDS feed's thread only.
class BlockSource {
public:
    virtual ~BlockSource() = default;
    // False with the reason, which names the device.
    virtual bool Start(std::string& why) = 0;
    virtual void Stop() = 0;
    // After a retune: what the source still holds of the last station is
    // thrown away, and the decoder of the chip starts over where it has one.
    virtual void Restart() = 0;
    enum class Next { Blocks, None, Gone };
    // Waits at most atMost for blocks, and appends them. Gone, with the
    // reason, when the device has vanished or stopped answering.
    virtual Next Wait(std::vector<v4l2_rds_data>& blocks, std::string& why, std::chrono::milliseconds atMost) = 0;
};

}  // namespace rastel
