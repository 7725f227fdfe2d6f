#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "tuner/tuner_types.h"

namespace rastel {

inline constexpr std::size_t kMaxChannels = 300;
inline constexpr std::size_t kMaxChannelName = 20;

struct TChannel {
    std::string Name;  // at most kMaxChannelName characters
    double Freq = 0;   // picture carrier, MHz
};

struct BandLimits {
    std::uint8_t Band;
    double Low;
    double High;
    double ClickFreq;  // what the band's radio button asks for
};

// The FI1216 module's bands.
inline constexpr std::array<BandLimits, 3> kBands = {{
    {1, 48.25, 170, 100},
    {2, 170, 450, 300},
    {3, 450, 855.25, 600},
}};

// Everything a tuning action reads and writes. Frequencies are picture
// carriers in MHz.
struct TuningState {
    double LowFreq = 0;
    double HighFreq = 0;
    std::uint8_t Status = 0;        // last status byte read successfully
    bool StopRequested = false;     // the station search was asked to stop
    bool UpdatingPosition = false;  // scroll bar changes are ours, not the user's
    bool UpdatingChannel = false;   // channel list changes are ours, not the user's
    bool ChannelPicked = false;     // a tune keeps the channel list as the user picked it
    std::int32_t ChannelCount = 0;
    std::array<TChannel, kMaxChannels + 1> Channels{};  // 1-based: Channels[1..ChannelCount]

    std::uint8_t Band = 0;  // 1, 2 or 3; 0 before the first band is chosen
    bool FastTuning = false;
    bool PllDisabled = false;
    double TuningStep = 0.0625;
    double StepsPerMHz = 16;
    // -1 right after a band change: below every frequency, so the next
    // message goes divider first, and unequal to all, so it is always sent.
    double LastFreq = 0;

    int RatioIndex = -1;          // the precision list's selected entry, mirrored
    bool CloseRequested = false;  // the window is closing; a running search ends
    int ShownChannel = 0;         // the channel list's line, as last shown or picked

    // The tuner in use: a kernel type, nullptr for the FI1216 module; its
    // bands, the FI1216 module's or those the type's limits give
    // (TuningCore::UseTunerType).
    const TunerType* KernelType = nullptr;
    std::array<BandLimits, 3> Bands = kBands;
    // Its whole range: the bottom of band 1 to the top of band 3.
    double Lowest() const { return Bands.front().Low; }
    double Highest() const { return Bands.back().High; }
};

// The FI1216 module's whole range: the bottom of band 1 to the top of band 3.
inline constexpr double kTunerLowest = kBands.front().Low;
inline constexpr double kTunerHighest = kBands.back().High;

// The tuning step of each entry of the precision list. The synthesiser's steps
// per MHz are its reciprocal.
inline constexpr std::array<double, 3> kTuningSteps = {
    0.05,     // "50 kHz"
    0.03125,  // "31.25 kHz (slow picture search)"
    0.0625,   // "62.5 kHz (normal picture search)"
};
inline constexpr int kDefaultPrecision = 2;
inline constexpr int kStartBand = 2;

inline constexpr int kFreqGaugeMax = 10000;

}  // namespace rastel
