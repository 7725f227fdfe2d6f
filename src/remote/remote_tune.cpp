/*
 * Tunes to any frequency in the tuner's range, entering the top band through its lower limit.
 */
#include "remote/remote_tune.h"

namespace rastel {

void TuneInRange(TuningCore& core, double mhz) {
    const BandLimits& top = kBands.back();
    if (mhz >= top.High && core.State().Band != top.Band) core.SelectBand(top.Low);
    core.TuneTo(mhz);
}

}  // namespace rastel
