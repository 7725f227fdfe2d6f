/*
 * Turns the SAA6588's six-byte reads into v4l2_rds_data blocks and polls the chip on a fixed beat
 * as a block source. DecodeSaa6588 does the conversion alone, keeping the last block number in the
 * caller's byte so that a block still held is taken once. Saa6588 holds one chip's address and
 * last number; FindSaa6588 probes the known addresses with a read. Saa6588Source finds and
 * configures the chip in Start, configures it again in Restart, and in Wait sleeps to the next
 * beat and polls once. After a run of failed polls it drops the chip, and every Wait after that
 * returns None.
 */
#include "rds/saa6588.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace rastel {

namespace {

constexpr std::uint8_t kSync = 0x10;
constexpr std::uint8_t kErrorBits = 0x03;
constexpr std::uint8_t kBeyondCorrection = 0x03;
// The chip's block numbers: 0..3 A to D, 4 C', 5 E (MMBS), 6 an invalid E.
constexpr std::uint8_t kBlockE = 5, kInvalidE = 6;

}  // namespace

Saa6588Read DecodeSaa6588(std::span<const std::uint8_t, kSaa6588ReadBytes> bytes, std::uint8_t& lastNumber,
                          v4l2_rds_data& block) {
    const std::uint8_t status = bytes[0];
    if (!(status & kSync)) return Saa6588Read::NoSync;
    // The number is in bits 7..5, so 0..7; kNoBlockYet never equals one, and the first synced read
    // is always taken.
    std::uint8_t number = status >> 5;
    if (number == lastNumber) return Saa6588Read::Again;
    // Kept before E is mapped, so a repeated E block is still known by its own number.
    lastNumber = number;
    // MMBS, the only mode with E blocks, is not used: an E block is as
    // invalid as an invalid one.
    if (number == kInvalidE || number == kBlockE) number = V4L2_RDS_BLOCK_INVALID;
    // The number goes in both the block bits (2..0) and the received bits (5..3): block C, 2,
    // gives 0x12.
    std::uint8_t flags = static_cast<std::uint8_t>(number | number << 3);
    if ((status & kErrorBits) == kBeyondCorrection) flags |= V4L2_RDS_BLOCK_ERROR;
    else if (status & kErrorBits) flags |= V4L2_RDS_BLOCK_CORRECTED;
    block.lsb = bytes[2];
    block.msb = bytes[1];
    block.block = flags;
    return Saa6588Read::Block;
}

// The bus reports success as zero, hence the negation.
bool Saa6588::Configure(Bus& bus) { return !bus.I2CWrite(address_, kSaa6588Configuration); }

Saa6588::Polled Saa6588::Poll(Bus& bus, v4l2_rds_data& block) {
    std::array<std::uint8_t, kSaa6588ReadBytes> bytes{};
    // The 8-bit read address is the write address with bit 0 set.
    if (bus.I2CWriteRead(static_cast<std::uint8_t>(address_ | 1), {}, bytes.data(), kSaa6588ReadBytes)) {
        return Polled::Failed;
    }
    // No sync and a block still held both count as nothing, and neither is a failure.
    return DecodeSaa6588(bytes, last_, block) == Saa6588Read::Block ? Polled::Block : Polled::Nothing;
}

std::optional<std::uint8_t> FindSaa6588(Bus& bus) {
    for (const std::uint8_t address : kSaa6588Addresses) {
        std::array<std::uint8_t, kSaa6588ReadBytes> bytes{};
        if (!bus.I2CWriteRead(static_cast<std::uint8_t>(address | 1), {}, bytes.data(), kSaa6588ReadBytes)) return address;
    }
    return std::nullopt;
}

std::string Saa6588AddressText(std::uint8_t address) {
    static constexpr char kDigits[] = "0123456789abcdef";
    return std::string("0x") + kDigits[address >> 4] + kDigits[address & 0x0F];
}

Saa6588Source::Saa6588Source(Bus& bus, std::optional<std::uint8_t> address, std::chrono::milliseconds period)
    : bus_(bus), wanted_(address), period_(period) {}

std::optional<std::uint8_t> Saa6588Source::Address() const {
    if (chip_) return chip_->Address();
    return std::nullopt;
}

bool Saa6588Source::Start(std::string& why) {
    // An address that is given is used without probing.
    const std::optional<std::uint8_t> address = wanted_ ? wanted_ : FindSaa6588(bus_);
    if (!address) {
        why = "no SAA6588 RDS decoder answers at " + Saa6588AddressText(kSaa6588Addresses[0]) + " or " +
              Saa6588AddressText(kSaa6588Addresses[1]);
        return false;
    }
    Saa6588 chip(*address);
    if (!chip.Configure(bus_)) {
        why = "the SAA6588 RDS decoder at " + Saa6588AddressText(*address) + " does not answer";
        return false;
    }
    // Kept only once configured, so Address stays empty after a failed Start.
    chip_.emplace(std::move(chip));
    failures_ = 0;
    // The first Wait polls at once.
    next_ = std::chrono::steady_clock::now();
    return true;
}

void Saa6588Source::Restart() {
    if (chip_) (void)chip_->Configure(bus_);  // a failure shows at the next poll
}

BlockSource::Next Saa6588Source::Wait(std::vector<v4l2_rds_data>& blocks, std::string& why,
                                      std::chrono::milliseconds atMost) {
    if (!chip_) return Next::None;
    const auto now = std::chrono::steady_clock::now();
    // When the next beat lies beyond this wait, the whole wait is slept and nothing is read.
    if (next_ > now + atMost) {
        std::this_thread::sleep_for(atMost);
        return Next::None;
    }
    std::this_thread::sleep_until(next_);
    // On the period's own beat, so that the polls do not drift later than a
    // block's time apart; a late poll brings no burst of catching up.
    next_ = std::max(next_ + period_, std::chrono::steady_clock::now());
    v4l2_rds_data block{};
    switch (chip_->Poll(bus_, block)) {
        case Saa6588::Polled::Block:
            failures_ = 0;
            blocks.push_back(block);
            return Next::Blocks;
        // Any answer from the chip ends a run of failures.
        case Saa6588::Polled::Nothing: failures_ = 0; return Next::None;
        case Saa6588::Polled::Failed: break;
    }
    // At the 20 ms default, 50 failures in a row take about a second.
    if (++failures_ < kFailuresGone) return Next::None;
    why = "the SAA6588 RDS decoder at " + Saa6588AddressText(chip_->Address()) + " stopped answering";
    chip_.reset();
    return Next::Gone;
}

}  // namespace rastel
