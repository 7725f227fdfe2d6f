/*
 * Decides, transfer by transfer, whether the simulated tuner fails it, from counters and a seeded
 * random draw.
 */
#include "faults.h"

namespace rastel::sim {

bool FaultPlan::WriteFails() { return ++writeNumber_ == config_.FailWrite || RandomFault(); }

bool FaultPlan::ReadFails() {
    ++readNumber_;
    // A zero setting turns its rule off, since counts start at 1.
    return readNumber_ == config_.FailRead || (config_.FailReadsFrom && readNumber_ >= config_.FailReadsFrom) ||
           (config_.FailReadsAfterWrite && writeNumber_ >= config_.FailReadsAfterWrite) || RandomFault();
}

bool FaultPlan::RandomFault() {
    return config_.FailRate > 0 && std::uniform_real_distribution<double>(0, 1)(random_) < config_.FailRate;
}

}  // namespace rastel::sim
