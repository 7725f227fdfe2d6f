#pragma once
#include <rastel/i2c_request.h>

#include <chrono>
#include <cstdint>

namespace rastel::sim {

// How long a transfer takes on a bus of the given clock, and waiting it out:
// sleeping most of it (little CPU, for the demo and the tests), or spinning all
// of it (for benchmarks: a sleep wakes late by the machine's timer, which
// would be measured as the program's own time).
class BusTiming {
public:
    BusTiming(double clockHz, bool spin);

    // Bits on the wire: start, address byte, data bytes (each 8 bits and an
    // acknowledge), a repeated start and read address when both ways, stop.
    std::uint64_t Nanos(const TI2CRequest& r) const;
    // Returns once that long has passed since started.
    void Wait(std::uint64_t nanos, std::chrono::steady_clock::time_point started) const;

private:
    double clockHz_;
    bool spin_;
};

}  // namespace rastel::sim
