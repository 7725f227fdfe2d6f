#pragma once
#include <cstdint>
#include <vector>

namespace rastel::sim {

// The tuner's status byte for a tuned frequency, from a list of transmitters
// (picture carriers, MHz). The AFC reading follows the offset from the nearest
// carrier along an S-curve; see the README for the table.
struct StationModel {
    std::vector<double> Carriers;

    static constexpr double kCentre = 0.03;   // |offset| below this reads level 2 (ADC 2)
    static constexpr double kNear = 0.15;     // below this, level 1 under / 3 over the carrier
    static constexpr double kWindow = 1.0;    // up to this, the window's edges: level 0 under / 4 over
    static constexpr double kLock = 0.5;      // the PLL locks onto a carrier within this offset
    static constexpr int kNoiseLevel = 3;     // steady reading with no transmitter in the window

    // Offset in MHz from the nearest carrier; nothing when no carrier is within
    // the AFC window.
    bool NearestOffset(double tunedMHz, double& offset) const;
    // 4 - ADC: 0 and 4 are the window's edges, 2 its centre.
    int AfcLevel(double tunedMHz) const;
    std::uint8_t StatusByte(double tunedMHz, bool tuned, bool pllDisabled) const;
};

}  // namespace rastel::sim
