#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rastel::sim {

struct SimConfig;
struct SettingValue;

// A station's RDS as the simulated SAA6588 hears it.
struct RdsProgramme {
    std::uint16_t pi = 0;
    std::uint8_t pty = 0;  // 0..31
    bool tp = false, ta = false;
    std::string ps;  // up to 8 characters, padded with blanks when sent
    std::string rt;  // up to 64; empty: no radio text groups at all
};

// The simulated SAA6588 beside the tuner, from the Rds keys of [Simulator].
struct RdsSettings {
    std::optional<std::uint8_t> Address = 0x22;  // write address, 0x20 or 0x22; nothing: no chip
    std::optional<RdsProgramme> Station;         // on the air from the start; nothing: no RDS heard
    double ErrorRate = 0;                        // share of blocks beyond the chip's correction
    double MissingRate = 0;                      // share of blocks the chip never receives
};

// The readers of a station's RDS fields, for the RDS keys and the radio
// stations' own: a PI in hex (0x optional, up to FFFF), a programme type 0 to
// 31, a text of printable ASCII up to `most` characters (between double
// quotes when blanks at its ends are meant). False when the value is none;
// `why` says why where there is more to say.
bool ReadRdsPi(const std::string& value, std::uint16_t& pi);
bool ReadRdsPty(const std::string& value, std::uint8_t& pty, std::string& why);
bool ReadRdsText(const std::string& value, std::size_t most, std::string& out, std::string& why);

// Reads the Rds keys into c.Rds, and what it cannot take into c.Problems.
void ParseRdsSettings(std::optional<SettingValue> (*lookup)(const std::string& key, void* context), void* context,
                      SimConfig& c);

}  // namespace rastel::sim
