#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rds_settings.h"
#include "tuner_table/tuner_table.h"

namespace rastel::sim {

struct SimConfig;
struct SettingValue;

// An FM transmitter the simulated tuner can receive, when the type it plays
// has FM.
struct RadioStation {
    double MHz = 0;
    int Signal = 7;        // the status byte's level on the station itself, 1..7
    bool Stereo = true;    // it sends the stereo pilot
    std::optional<RdsProgramme> Rds;  // what an RDS decoder hears from it; nothing: no RDS
};

// The ends of tuner-core's radio range, which every FM type shares.
inline constexpr double kRadioLowestMHz = 65.0;
inline constexpr double kRadioHighestMHz = 108.0;

// Reads RadioStations= and RadioRds= into c.RadioStations, and what it
// cannot take into c.Problems; the default stations for a type with FM where
// RadioStations= is not given. Needs c.Type read.
void ParseRadioSettings(std::optional<SettingValue> (*lookup)(const std::string& key, void* context), void* context,
                        SimConfig& c);

// The stations a type with FM hears where none are given: one in each of the
// three FM bands' own parts (OIRT 65.8-74, Japan 76-87.5, CCIR 87.5-108),
// strong and weak, stereo and mono, with RDS and without.
std::vector<RadioStation> DefaultRadioStations();

// What the tuner reads in radio mode. The level falls by two for each 50 kHz
// step away from a station (7, 5, 3, 1 for a station of 7), a peak seven
// steps wide whose middle is the station, as a receiver's signal meter shows
// it; where two stations overlap, the stronger reading. Stereo is heard
// where the station sends it and the level is at least 4.
struct RadioModel {
    std::vector<RadioStation> Stations;

    static constexpr double kStepMHz = 0.05;
    static constexpr int kStereoLevel = 4;  // the least level at which the stereo pilot is decoded
    static constexpr double kRdsReachMHz = 0.05;  // RDS is heard this near a station, none farther

    // The level 0..7 at the FM frequency tuned, and whether stereo is heard.
    int Level(double tunedMHz, bool* stereo = nullptr) const;
    // The status byte for the type: the PLL's lock flag (0x40) once its
    // divider is set and the PLL not disabled; the level in bits 2..0; stereo
    // as the type's rule reads it (FmStereo): bit 4 for most types and the
    // FM1216 MK5 (the kernel takes that one for stereo always), and for the
    // MK3 family the level bits themselves: see the definition.
    std::uint8_t StatusByte(const tuner_table::TunerType& type, double tunedMHz, bool tuned, bool pllDisabled) const;
    // The station whose RDS is heard at the FM frequency tuned: the nearest
    // within kRdsReachMHz; nothing between stations.
    const RadioStation* Heard(double tunedMHz) const;
};

}  // namespace rastel::sim
