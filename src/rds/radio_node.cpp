#include "rds/radio_node.h"

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace rastel {

namespace {

constexpr std::size_t kBlockBytes = sizeof(v4l2_rds_data);
static_assert(kBlockBytes == 3, "a block is three bytes on the wire of read()");
// The kernel's SAA6588 keeps 100 blocks by default; a read asks for that many.
constexpr std::size_t kBlocksARead = 100;
// A driver that is never empty must not hold the feed's thread for good.
constexpr int kReadsAtMost = 16;
constexpr std::chrono::milliseconds kIdleWait{20};

}  // namespace

RadioNodeSource::RadioNodeSource(driver::SysCalls sys, std::string device) : sys_(sys), device_(std::move(device)) {}

RadioNodeSource::~RadioNodeSource() { Stop(); }

int RadioNodeSource::Ioctl(unsigned long request, void* argument) const { return driver::IoctlRetried(sys_, fd_, request, argument); }

bool RadioNodeSource::Fail(std::string& why, const std::string& what) {
    why = device_ + ": " + what;
    Stop();
    return false;
}

bool RadioNodeSource::Start(std::string& why) {
    if (fd_ >= 0) return true;
    if (!sys_.read || !sys_.poll) return Fail(why, "cannot be read here (no read or poll call)");
    fd_ = sys_.open(device_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        const int err = errno;
        return Fail(why, driver::OpenFailure(err, "no radio card, or its driver is not loaded"));
    }
    v4l2_capability cap{};
    if (Ioctl(VIDIOC_QUERYCAP, &cap) != 0) return Fail(why, "is not a V4L2 device");
    const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_RDS_CAPTURE)) return Fail(why, "gives no RDS (its driver has no RDS capture)");
    if (!(caps & V4L2_CAP_READWRITE)) return Fail(why, "gives no RDS blocks to read (no read())");
    v4l2_tuner tuner{};
    tuner.index = 0;
    // A driver without VIDIOC_G_TUNER says nothing of how it gives RDS;
    // one that names only controls has no blocks to read.
    if (Ioctl(VIDIOC_G_TUNER, &tuner) == 0 && (tuner.capability & V4L2_TUNER_CAP_RDS_CONTROLS) &&
        !(tuner.capability & V4L2_TUNER_CAP_RDS_BLOCK_IO)) {
        return Fail(why, "gives RDS as controls only, not as blocks to read");
    }
    partial_.clear();
    return true;
}

void RadioNodeSource::Stop() {
    if (fd_ < 0) return;
    sys_.close(fd_);
    fd_ = -1;
    partial_.clear();
}

long RadioNodeSource::ReadReady(std::vector<v4l2_rds_data>* blocks) {
    std::uint8_t bytes[kBlocksARead * kBlockBytes];
    long read = 0;
    for (int i = 0; i < kReadsAtMost; ++i) {
        const ssize_t n = sys_.read(fd_, bytes, sizeof bytes);
        if (n < 0) return read > 0 && (errno == EAGAIN || errno == EINTR) ? read : -1;
        if (n == 0) break;
        read += n;
        std::size_t at = 0;
        const std::size_t got = static_cast<std::size_t>(n);
        if (!partial_.empty()) {
            while (partial_.size() < kBlockBytes && at < got) partial_.push_back(bytes[at++]);
            if (partial_.size() == kBlockBytes) {
                if (blocks) blocks->push_back({partial_[0], partial_[1], partial_[2]});
                partial_.clear();
            }
        }
        for (; at + kBlockBytes <= got; at += kBlockBytes) {
            if (blocks) blocks->push_back({bytes[at], bytes[at + 1], bytes[at + 2]});
        }
        if (partial_.empty()) partial_.assign(bytes + at, bytes + got);
        if (got < sizeof bytes) break;  // the driver had no more
    }
    return read;
}

void RadioNodeSource::Restart() {
    if (fd_ < 0) return;
    (void)ReadReady(nullptr);
    partial_.clear();
}

BlockSource::Next RadioNodeSource::Wait(std::vector<v4l2_rds_data>& blocks, std::string& why,
                                        std::chrono::milliseconds atMost) {
    if (fd_ < 0) return Next::None;
    pollfd ready{fd_, POLLIN, 0};
    const int n = sys_.poll(&ready, 1, static_cast<int>(atMost.count()));
    if (n < 0 && errno != EINTR) {
        why = device_ + ": cannot wait for RDS blocks: " + std::strerror(errno);
        Stop();
        return Next::Gone;
    }
    if (n <= 0) return Next::None;
    const std::size_t had = blocks.size();
    const long got = ReadReady(&blocks);
    if (got < 0 && errno != EAGAIN && errno != EINTR) {
        why = device_ + (errno == ENODEV ? std::string(": the device is gone") : std::string(": ") + std::strerror(errno));
        Stop();
        return Next::Gone;
    }
    if (blocks.size() > had) return Next::Blocks;
    if (got > 0) return Next::None;  // a block's first bytes, the rest to come
    // Nothing to read though the node woke the wait: it went away.
    if (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        why = device_ + ": the device is gone";
        Stop();
        return Next::Gone;
    }
    // A driver whose poll says "readable" with nothing to read (the
    // kernel's default for one without a poll of its own) would have the
    // feed's thread spin; a block takes 21.9 ms anyway.
    std::this_thread::sleep_for(std::min(atMost, kIdleWait));
    return Next::None;
}

}  // namespace rastel
