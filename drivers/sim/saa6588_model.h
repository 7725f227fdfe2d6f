#pragma once
#include <rastel/i2c_request.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "rds_settings.h"

namespace rastel::sim {

// The groups a station sends, in the order it sends them: a 0A group (PS,
// PI, PTY, TP, TA) for each segment of its name, and between them, where it
// has a radio text, a 2A group for each segment of the text. The text ends
// with a carriage return when shorter than 64 characters and is padded with
// blanks to whole segments; its A/B flag never changes.
std::array<std::uint16_t, 4> RdsGroup(const RdsProgramme& programme, std::uint64_t group);

// The SAA6588 RDS decoder of an FM card: in block sync with what the station
// sends at RDS's own rate (1187.5 bit/s, 26 bits a block, about 11.4 groups a
// second), on the simulator's clock, each read giving what the chip's
// registers hold at that moment. Errors are the settings' shares of the
// blocks, the same for a block however often it is read and for a seed
// whoever reads it: a block beyond correction comes garbled with its error
// bits 11, a missing one never reaches the registers (they keep the block
// before). Safe to use from several threads.
class Saa6588Model {
public:
    using Clock = std::chrono::steady_clock;
    Saa6588Model(const RdsSettings& settings, std::uint64_t seed, Clock::time_point start);

    bool Answers(std::uint16_t busAddress) const {
        return address_ && busAddress <= 0xFF && (busAddress & 0xFE) == *address_;
    }
    // A well-formed request at the chip's address.
    void Transfer(TI2CRequest& r, Clock::time_point now);
    // The station heard from the next block on; nothing: none with RDS.
    void Tune(std::optional<RdsProgramme> programme, Clock::time_point now);

    // The chip's three control bytes as last written.
    std::array<std::uint8_t, 3> Configuration() const;

    static constexpr double kBitsPerSecond = 1187.5;
    static constexpr int kBitsPerBlock = 26;
    // The block on the air after this long from the start (each block is
    // on the air for 26 bits, then in the registers until the next is whole).
    static std::uint64_t BlockOnAir(Clock::duration sinceStart);
    // When block k begins, from the start.
    static Clock::duration BlockBegins(std::uint64_t k);

private:
    void Read(std::uint8_t* out, std::size_t count, Clock::time_point now) const;
    void Write(const std::uint8_t* data, std::size_t count, Clock::time_point now);
    // Block k's status byte and word as the registers would hold it, if the
    // chip received it; nothing when it did not (missing, or no station).
    struct Held {
        std::uint8_t status;
        std::uint16_t word;
    };
    std::optional<Held> Block(std::uint64_t k) const;
    const std::optional<RdsProgramme>& ProgrammeAt(std::uint64_t k) const;
    double Share(std::uint64_t k, std::uint64_t salt) const;

    std::optional<std::uint8_t> address_;
    double errorRate_, missingRate_;
    std::uint64_t seed_;
    Clock::time_point start_;
    mutable std::mutex mutex_;
    std::optional<RdsProgramme> current_, before_;
    std::uint64_t since_ = 0;          // the first block of current_
    std::optional<std::uint64_t> changed_;  // the block on the air at the change, heard half of each
    std::uint64_t syncFrom_ = 0;       // no block before it since the last restart of the sync
    std::array<std::uint8_t, 3> configuration_{};
};

}  // namespace rastel::sim
