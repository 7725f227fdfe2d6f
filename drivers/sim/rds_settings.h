#pragma once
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

// Reads the Rds keys into c.Rds, and what it cannot take into c.Problems.
void ParseRdsSettings(std::optional<SettingValue> (*lookup)(const std::string& key, void* context), void* context,
                      SimConfig& c);

}  // namespace rastel::sim
