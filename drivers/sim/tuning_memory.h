#pragma once
#include <cstdint>
#include <string>

#include "pll/pll_decoder.h"

namespace rastel::sim {

// A real tuner keeps its programming after the program that sent it ends, so
// "rastelctl tune E5" then "rastelctl status" finds it locked. The simulated
// one keeps it in a small file in XDG_RUNTIME_DIR, one per settings file, so
// that two set-ups on one machine do not share a tuner.
class TuningMemory {
public:
    TuningMemory() = default;
    ~TuningMemory();
    TuningMemory(const TuningMemory&) = delete;
    TuningMemory& operator=(const TuningMemory&) = delete;

    // The file for this settings file (its path; empty: none found); nothing
    // kept without XDG_RUNTIME_DIR, or when the file cannot be had.
    void Open(const std::string& settingsPath);
    // What the last process left, into the chip's decoder.
    void Recall(pll::PllDecoder& pll) const;
    // After each programming message.
    void Keep(const pll::PllDecoder& pll);
    // The TDA9887 beside a kernel type keeps its B, C, E as the PLL keeps
    // its message: false when none was kept.
    bool RecallDemodulator(std::uint8_t bce[3]) const;
    void KeepDemodulator(const std::uint8_t bce[3]);

private:
    int fd_ = -1;
};

}  // namespace rastel::sim
