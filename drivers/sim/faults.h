#pragma once
#include <cstdint>
#include <random>

#include "sim_config.h"

namespace rastel::sim {

// Which transfers the simulated tuner is told to fail: counted ones, every
// read from some point on, and a random share.
class FaultPlan {
public:
    explicit FaultPlan(const SimConfig& config) : config_(config), random_(config.Seed) {}

    // Each counts one transfer that reached the tuner's address.
    bool WriteFails();
    bool ReadFails();

private:
    bool RandomFault();

    const SimConfig& config_;
    std::mt19937_64 random_;
    std::uint64_t writeNumber_ = 0;
    std::uint64_t readNumber_ = 0;
};

}  // namespace rastel::sim
