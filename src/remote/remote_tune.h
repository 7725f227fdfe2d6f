#pragma once
#include "tuning/tuning_core.h"

namespace rastel {

// A tune to any frequency of the tuner's range, the band chosen as the window
// would: 855.25 MHz, the top of band 3, lies in no band's half-open range, so
// from another band it goes through band 3's lower limit, as the user's way
// there (the High button, then the scroll bar to its end) does.
void TuneInRange(TuningCore& core, double mhz);

}  // namespace rastel
