/*
 * Keeps the tuner's last programming between processes in a small file in XDG_RUNTIME_DIR. The
 * file is named by a hash of the settings path. Bytes 0 to 3 hold the PLL message, and bytes 4 to
 * 7 hold 'T' followed by the TDA9887's B, C and E bytes. Open must be called first. While fd_ is
 * -1, every other method does nothing.
 */
#include "tuning_memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace rastel::sim {

TuningMemory::~TuningMemory() {
    if (fd_ >= 0) ::close(fd_);
}

void TuningMemory::Open(const std::string& settingsPath) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset or relative XDG_RUNTIME_DIR leaves fd_ at -1, so nothing is kept.
    if (!runtime || runtime[0] != '/') return;
    char name[64];
    std::snprintf(name, sizeof name, "/rastel-sim-%016zx.state", std::hash<std::string>{}(settingsPath));
    // The user's own runtime folder; no link followed, nothing but a regular file.
    fd_ = ::open((std::string(runtime) + name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
}

void TuningMemory::Recall(pll::PllDecoder& pll) const {
    std::uint8_t message[4];
    if (fd_ < 0 || ::pread(fd_, message, sizeof message, 0) != static_cast<ssize_t>(sizeof message)) return;
    // A file that was just created reads short, so the decoder is left alone. Bit 7 clear in the
    // first byte means it is a divider byte.
    if (!(message[0] & 0x80)) pll.Take(message, sizeof message);  // divider first, as a tune up sends it
}

void TuningMemory::Keep(const pll::PllDecoder& pll) {
    if (fd_ < 0 || !pll.HasDivider()) return;
    // The divider is written high byte first, followed by the control and band bytes, which is the
    // order Recall replays.
    const std::uint8_t message[4] = {static_cast<std::uint8_t>(pll.Divider() >> 8),
                                     static_cast<std::uint8_t>(pll.Divider() & 0xFF), pll.Control(), pll.BandSwitch()};
    (void)::pwrite(fd_, message, sizeof message, 0);
}

// After the message, at 4: 'T' and the demodulator's three bytes.
bool TuningMemory::RecallDemodulator(std::uint8_t bce[3]) const {
    std::uint8_t kept[4];
    // A file that holds only the PLL message reads short here. Without the leading 'T', no
    // demodulator bytes were kept.
    if (fd_ < 0 || ::pread(fd_, kept, sizeof kept, 4) != static_cast<ssize_t>(sizeof kept) || kept[0] != 'T') return false;
    for (int i = 0; i < 3; ++i) bce[i] = kept[i + 1];
    return true;
}

void TuningMemory::KeepDemodulator(const std::uint8_t bce[3]) {
    if (fd_ < 0) return;
    const std::uint8_t kept[4] = {'T', bce[0], bce[1], bce[2]};
    (void)::pwrite(fd_, kept, sizeof kept, 4);
}

}  // namespace rastel::sim
