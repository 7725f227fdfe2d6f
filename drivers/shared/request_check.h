#pragma once
#include <rastel/i2c_request.h>

#include <cstddef>

namespace rastel::driver {

// Something to write or read, a buffer for each count that is not zero, and
// no count above what the driver takes in one message.
inline bool RequestIsWellFormed(const TI2CRequest& r, std::size_t maxLength) {
    const bool writes = r.WriteCount > 0, reads = r.ReadCount > 0;
    return (writes || reads) && (!writes || r.WriteData) && (!reads || r.ReadData) && r.WriteCount <= maxLength &&
           r.ReadCount <= maxLength;
}

}  // namespace rastel::driver
