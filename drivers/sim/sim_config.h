#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "radio_stations.h"
#include "rds_settings.h"
#include "tuner_table/tuner_table.h"

namespace rastel::sim {

// How the simulated tuner behaves. Read from section [Simulator] of
// ativideo.ini, then overridden by RASTEL_SIM_<KEY> environment variables.
struct SimConfig {
    std::optional<std::uint8_t> Address = 0xC0;  // write address; nothing: no tuner on the bus
    // The tuner it plays: a kernel type (Type=, its number or name, as
    // [Tuner] names it; nothing: the FI1216 module), receiving transmissions
    // of Standard= (the type's own by default). Without Type= or Standard=
    // in [Simulator], those of [Tuner]: the card the program is told it has.
    const tuner_table::TunerType* Type = nullptr;
    tuner_table::TvStandard Standard = tuner_table::TvStandard::BG;
    // Where its TDA9887 answers, for a type that has one (Tda9887=0x86,
    // 0x96 or none); without it set for the standard there is no picture.
    std::optional<std::uint8_t> Tda9887Address = 0x86;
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
    // FM transmitters, for a type with FM (RadioStations=, RadioRds=; a
    // default set where RadioStations= is not given): while they are, the
    // RDS decoder hears the station the FM frequency tuned is on.
    std::vector<RadioStation> RadioStations;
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
