#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "bus/bus.h"
#include "rds/block_source.h"

namespace rastel {

// The SAA6588 RDS decoder that FM cards carry beside the tuner, read as the
// kernel's saa6588 driver reads it. Addresses are 8-bit write addresses, as
// the bus takes them (the kernel's 7-bit 0x10 and 0x11), in the order the
// kernel's bttv looks for the chip.
inline constexpr std::array<std::uint8_t, 2> kSaa6588Addresses = {0x20, 0x22};
// The kernel's initialisation at its default options: mode byte with a
// restart of the block sync (NWSY), standard RDS, no error correction mode
// bits; flywheel of 32 blocks, pause level 11 mV; quality detector
// sensitivity 15, the oscillator selected, 4.332 MHz.
inline constexpr std::array<std::uint8_t, 3> kSaa6588Configuration = {0x20, 0x20, 0x2F};
// The chip returns garbage unless at least six bytes are read; the first
// three are the status byte and the block, most significant byte first.
inline constexpr std::uint16_t kSaa6588ReadBytes = 6;
// The kernel polls every 20 ms: a block takes 21.9 ms at 1187.5 bit/s, so no
// block passes between two polls, and a block seen twice is known by its
// number.
inline constexpr std::chrono::milliseconds kSaa6588Poll{20};
inline constexpr std::uint8_t kNoBlockYet = 0xFF;

enum class Saa6588Read {
    Block,   // a new block, in block
    NoSync,  // the chip has no block sync: nothing to take
    Again,   // the block last taken, still there
};

// One read of the chip turned into a block as the kernel does: no sync
// (status bit 4 clear), nothing; the block number (bits 7..5) the same as
// the last one taken, nothing; else the block, its number both as received
// offset and as block (6, and 5 outside MMBS mode, are "invalid"), its
// error bits (1..0) as corrected (01, 10) or beyond correction (11).
// lastNumber is the number last taken, kNoBlockYet at first.
Saa6588Read DecodeSaa6588(std::span<const std::uint8_t, kSaa6588ReadBytes> bytes, std::uint8_t& lastNumber,
                          v4l2_rds_data& block);

class Saa6588 {
public:
    explicit Saa6588(std::uint8_t address) : address_(address) {}
    std::uint8_t Address() const { return address_; }

    // The kernel's initialisation write. False when the chip did not answer.
    bool Configure(Bus& bus);
    enum class Polled { Block, Nothing, Failed };
    // One read of the chip; Failed when the bus did.
    Polled Poll(Bus& bus, v4l2_rds_data& block);

private:
    std::uint8_t address_;
    std::uint8_t last_ = kNoBlockYet;
};

// The first address of kSaa6588Addresses where a chip answers a read (a read
// changes nothing in a device that is no SAA6588); nothing when none does.
std::optional<std::uint8_t> FindSaa6588(Bus& bus);

// Blocks from an SAA6588 polled over the bus on the RDS feed's thread. The
// bus is used from that thread beside the tuning's own: give it one that
// takes transfers from two threads (SerialBus, shared with the tuning), so a
// search waits at most one six-byte read for it.
class Saa6588Source final : public BlockSource {
public:
    // No address: the chip is looked for at kSaa6588Addresses.
    explicit Saa6588Source(Bus& bus, std::optional<std::uint8_t> address = std::nullopt,
                           std::chrono::milliseconds period = kSaa6588Poll);

    // Finds the chip and initialises it. False with the reason.
    bool Start(std::string& why) override;
    void Stop() override {}
    // Initialises the chip again, as the kernel does when the tuner is set:
    // its block sync starts over on the new station.
    void Restart() override;
    Next Wait(std::vector<v4l2_rds_data>& blocks, std::string& why, std::chrono::milliseconds atMost) override;

    std::optional<std::uint8_t> Address() const;

    // Polls that fail in a row before the chip counts as gone: a second's.
    static constexpr int kFailuresGone = 50;

private:
    Bus& bus_;
    std::optional<std::uint8_t> wanted_;
    std::optional<Saa6588> chip_;
    std::chrono::milliseconds period_;
    std::chrono::steady_clock::time_point next_;
    int failures_ = 0;
};

// "0x22": the 8-bit address, as the kernel names the chip it found.
std::string Saa6588AddressText(std::uint8_t address);

}  // namespace rastel
