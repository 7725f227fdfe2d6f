#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rds_settings.h"

namespace rastel::sim {

// How the simulated tuner behaves. Read from section [Simulator] of
// ativideo.ini, then overridden by RASTEL_SIM_<KEY> environment variables.
struct SimConfig {
    std::optional<std::uint8_t> Address = 0xC0;  // write address; nothing: no tuner on the bus
    std::vector<double> Stations;                // picture carriers, MHz
    std::vector<double> NoPicture;               // those of them marked "nopicture": lock, and noise on the picture
    double BusClockHz = 0;                       // 0: transfers take no time
    bool BusWaitSpins = false;                   // wait out a transfer spinning, not sleeping
    std::uint64_t FailWrite = 0;                 // fail the Nth write (1-based), 0: never
    std::uint64_t FailRead = 0;                  // fail the Nth read
    std::uint64_t FailReadsFrom = 0;             // fail every read from the Nth on
    std::uint64_t FailReadsAfterWrite = 0;       // fail every read once the Nth write is made
    double FailRate = 0;                         // fail this fraction of all transfers
    std::uint64_t Seed = 1;                      // of the random failures
    std::string Log;                             // file that records every transfer
    std::vector<std::string> Problems;           // what was refused, each where it was read
    std::string SettingsPath;                    // the ativideo.ini read; empty: none
    RdsSettings Rds;                             // the SAA6588 RDS decoder beside the tuner
};

// A raw value and where it was read: "FILE:LINE", or the environment
// variable's name; empty when it cannot be told.
struct SettingValue {
    std::string text;
    std::string where;
};

using ValueSource = std::optional<SettingValue> (*)(const std::string& key, void* context);

// Builds the configuration from a lookup of raw values by key name.
SimConfig ParseSimConfig(ValueSource lookup, void* context);

// The configuration of this process: ativideo.ini, then the environment.
SimConfig LoadSimConfig();

}  // namespace rastel::sim
