#pragma once

namespace rastel::driver {

// The FI1216's range of picture carriers, MHz: the bottom of its low band to
// the top of its high band.
inline constexpr double kTunerLowestMHz = 48.25;
inline constexpr double kTunerHighestMHz = 855.25;

}  // namespace rastel::driver
