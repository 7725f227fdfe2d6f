/*
 * Works out the tuner's status byte for a tuned frequency from the carriers in Carriers. It finds
 * the nearest carrier within kWindow, turns that offset into an AFC level, and sets the lock flag
 * when the PLL is enabled and the offset is below kLock.
 */
#include "station_model.h"

#include <rastel/tuner_status.h>

#include <cmath>

namespace rastel::sim {

bool StationModel::NearestOffset(double tunedMHz, double& offset) const {
    bool found = false;
    for (double carrier : Carriers) {
        const double o = tunedMHz - carrier;
        if (std::fabs(o) <= kWindow && (!found || std::fabs(o) < std::fabs(offset))) {
            offset = o;
            found = true;
        }
    }
    return found;
}

int StationModel::AfcLevel(double tunedMHz) const {
    double o = 0;
    if (!NearestOffset(tunedMHz, o)) return kNoiseLevel;
    const double a = std::fabs(o);
    if (a < kCentre) return 2;
    // Say the tuner is tuned 0.1 MHz above a carrier. Then a is 0.1, which is at least kCentre but
    // below kNear, and o is positive, so the level is 3. StatusByte turns that into ADC 1 with the
    // lock flag set.
    if (a < kNear) return o < 0 ? 1 : 3;
    return o < 0 ? 0 : 4;
}

std::uint8_t StationModel::StatusByte(double tunedMHz, bool tuned, bool pllDisabled) const {
    // With nothing tuned, the status byte reads as noise, 4 - 3 = 1, and the lock flag is not set.
    if (!tuned) return static_cast<std::uint8_t>(4 - kNoiseLevel);
    double o = 0;
    const bool locked = !pllDisabled && NearestOffset(tunedMHz, o) && std::fabs(o) < kLock;
    const int adc = 4 - AfcLevel(tunedMHz);
    return static_cast<std::uint8_t>((locked ? RASTEL_STATUS_LOCK : 0u) | adc);
}

}  // namespace rastel::sim
