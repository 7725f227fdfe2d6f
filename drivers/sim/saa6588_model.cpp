#include "saa6588_model.h"

#include <algorithm>
#include <cstring>

namespace rastel::sim {

namespace {

constexpr std::uint8_t kSync = 0x10;
constexpr std::uint8_t kBeyondCorrection = 0x03;
constexpr std::uint8_t kSyncRestart = 0x20;  // NWSY, bit 5 of the mode byte
// The flywheel the kernel configures: so many blocks without one received
// and the chip has lost its sync.
constexpr std::uint64_t kFlywheel = 32;
// 0A's block C: no alternative frequencies (224 + 0), then the filler code.
constexpr std::uint16_t kNoFrequencies = 0xE0CD;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::size_t kPsLength = 8, kRtLength = 64;

std::uint64_t Mix(std::uint64_t x) {
    // splitmix64's finaliser: every input bit reaches every output bit.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint16_t Pair(const std::string& text, std::size_t at) {
    const auto c = [&](std::size_t i) -> std::uint16_t { return i < text.size() ? static_cast<unsigned char>(text[i]) : ' '; };
    return static_cast<std::uint16_t>(c(at) << 8 | c(at + 1));
}

// The radio text as sent: its carriage return, blanks to whole segments.
std::string SentText(const std::string& rt) {
    std::string text = rt.substr(0, kRtLength);
    if (text.size() < kRtLength) text += static_cast<char>(kCarriageReturn);
    text.resize((text.size() + 3) / 4 * 4, ' ');
    return text;
}

}  // namespace

std::array<std::uint16_t, 4> RdsGroup(const RdsProgramme& p, std::uint64_t group) {
    const std::uint16_t common = static_cast<std::uint16_t>((p.tp ? 1u : 0u) << 10 | (p.pty & 0x1Fu) << 5);
    const bool text = !p.rt.empty() && group % 2 == 1;
    if (!text) {
        const std::uint64_t segment = (p.rt.empty() ? group : group / 2) % 4;
        // 0A: type 0, version A; TA, music (M/S 1), the stereo bit of the
        // decoder information in its segment, the segment.
        const std::uint16_t b = static_cast<std::uint16_t>(common | (p.ta ? 1u : 0u) << 4 | 1u << 3 |
                                                           (segment == 3 ? 1u : 0u) << 2 | segment);
        std::string ps = p.ps.substr(0, kPsLength);
        ps.resize(kPsLength, ' ');
        return {p.pi, b, kNoFrequencies, Pair(ps, segment * 2)};
    }
    const std::string sent = SentText(p.rt);
    const std::uint64_t segment = (group / 2) % (sent.size() / 4);
    // 2A: type 2, version A, text A/B flag 0, the segment.
    const std::uint16_t b = static_cast<std::uint16_t>(2u << 12 | common | segment);
    return {p.pi, b, Pair(sent, segment * 4), Pair(sent, segment * 4 + 2)};
}

Saa6588Model::Saa6588Model(const RdsSettings& settings, std::uint64_t seed, Clock::time_point start)
    : address_(settings.Address),
      errorRate_(settings.ErrorRate),
      missingRate_(settings.MissingRate),
      seed_(seed),
      start_(start),
      current_(settings.Station) {}

std::uint64_t Saa6588Model::BlockOnAir(Clock::duration sinceStart) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceStart).count();
    if (ns <= 0) return 0;
    // 1187.5 bit/s over 26 bits a block, in whole numbers: 2375 / 52e9 a ns.
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(ns) * 2375u / 52'000'000'000u);
}

Saa6588Model::Clock::duration Saa6588Model::BlockBegins(std::uint64_t k) {
    const unsigned __int128 ns = (static_cast<unsigned __int128>(k) * 52'000'000'000u + 2374u) / 2375u;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(static_cast<std::int64_t>(ns)));
}

double Saa6588Model::Share(std::uint64_t k, std::uint64_t salt) const {
    return static_cast<double>(Mix(Mix(seed_) ^ Mix(k * 4 + salt)) >> 11) * 0x1.0p-53;
}

const std::optional<RdsProgramme>& Saa6588Model::ProgrammeAt(std::uint64_t k) const {
    return k >= since_ ? current_ : before_;
}

std::optional<Saa6588Model::Held> Saa6588Model::Block(std::uint64_t k) const {
    const std::optional<RdsProgramme>& programme = ProgrammeAt(k);
    if (!programme) return std::nullopt;
    const double share = Share(k, 0);
    if (share < missingRate_) return std::nullopt;
    const std::uint8_t position = static_cast<std::uint8_t>(k % 4);
    Held held{static_cast<std::uint8_t>(position << 5 | kSync), RdsGroup(*programme, k / 4)[position]};
    if (share < missingRate_ + errorRate_ || (changed_ && k == *changed_)) {
        held.status |= kBeyondCorrection;
        held.word ^= static_cast<std::uint16_t>(Mix(seed_ ^ Mix(k * 4 + 1)) | 1);
    }
    return held;
}

void Saa6588Model::Transfer(TI2CRequest& r, Clock::time_point now) {
    if (r.WriteCount) Write(r.WriteData, r.WriteCount, now);
    if (r.ReadCount) Read(r.ReadData, r.ReadCount, now);
}

void Saa6588Model::Write(const std::uint8_t* data, std::size_t count, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    // The control bytes from the first on, as the chip takes a write.
    std::copy_n(data, std::min(count, configuration_.size()), configuration_.begin());
    // A restart of the block sync: the chip takes the next whole block first.
    if (data[0] & kSyncRestart) syncFrom_ = BlockOnAir(now - start_) + 1;
}

void Saa6588Model::Read(std::uint8_t* out, std::size_t count, Clock::time_point now) const {
    const std::lock_guard lock(mutex_);
    const std::uint64_t onAir = BlockOnAir(now - start_);
    if (count < 6) {
        // The chip answers garbage to a read shorter than six bytes.
        for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(Mix(seed_ ^ Mix(onAir * 8 + i)));
        return;
    }
    std::memset(out, 0xFF, count);
    std::uint8_t* const current = out;
    std::uint8_t* const previous = out + 3;
    std::memset(out, 0, 6);
    if (onAir == 0) return;  // no block whole yet: no sync
    const std::uint64_t latest = onAir - 1;
    const std::uint64_t lowest = std::max(syncFrom_, latest >= kFlywheel ? latest - kFlywheel : 0);
    for (std::uint64_t k = latest + 1; k-- > lowest;) {
        if (!ProgrammeAt(k)) return;  // a station without RDS: the sync is lost
        const std::optional<Held> held = Block(k);
        if (!held) continue;  // never received: the registers keep the block before
        current[0] = held->status;
        current[1] = static_cast<std::uint8_t>(held->word >> 8);
        current[2] = static_cast<std::uint8_t>(held->word);
        // The other three bytes, which the kernel reads and leaves alone,
        // are the block before as it was received (a stand-in).
        if (k > 0) {
            if (const std::optional<Held> before = Block(k - 1)) {
                previous[0] = before->status;
                previous[1] = static_cast<std::uint8_t>(before->word >> 8);
                previous[2] = static_cast<std::uint8_t>(before->word);
            }
        }
        return;
    }
}

void Saa6588Model::Tune(std::optional<RdsProgramme> programme, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    before_ = std::move(current_);
    current_ = std::move(programme);
    since_ = BlockOnAir(now - start_);
    changed_ = since_;
}

std::array<std::uint8_t, 3> Saa6588Model::Configuration() const {
    const std::lock_guard lock(mutex_);
    return configuration_;
}

}  // namespace rastel::sim
