#pragma once
#include <cstdint>

namespace rastel {

// How far the sound stands behind the card, kept where it is meant to be
// although the card's clock and the output's never run quite alike: one
// frame dropped or repeated a period, never a buffer that grows. It watches
// the whole delay (what waits in the capture buffer and what is queued for
// the output), which stays the same however late the loop's thread wakes.
class DriftRule {
public:
    // target: the delay to keep, in frames; band: how far its average may
    // wander before a frame is dropped or repeated; ceiling: beyond this
    // above the target (after a stall of the loop, say) the excess goes at once.
    DriftRule(long target, long band, long ceiling);

    // One period's measured delay: the frames to drop from it (positive),
    // -1 for a frame to repeat, 0 for none.
    long Next(long delay);
    // After a restart of the devices: the average starts again from the next measure.
    void Reset() { started_ = false; }
    double Average() const { return average_; }
    long Target() const { return target_; }

private:
    long target_, band_, ceiling_;
    double average_ = 0;
    bool started_ = false;
};

// The gain on its way to where it is aimed, a frame at a time, so that a
// mute, a change of volume or the return after an xrun never jumps: a
// whole swing from silence to full takes rampFrames.
class GainRamp {
public:
    explicit GainRamp(long rampFrames);
    void Aim(double gain);
    // From silence again (the start, the return after an xrun).
    void Silence() { gain_ = 0; }
    // Scales interleaved samples of channels each, rounding and clipping;
    // untouched where the gain is 1 all the way.
    void Apply(std::int16_t* samples, long frames, unsigned channels);
    double Gain() const { return gain_; }
    double Aimed() const { return aim_; }
    bool Settled() const { return gain_ == aim_; }

private:
    double gain_ = 0, aim_ = 1, step_;
};

// The volume, 0 to 100 %, as a share of the amplitude; outside that, the nearest end.
double VolumeGain(int percent);

// Interleaved frames from inChannels to outChannels: one channel spread to
// all, several mixed to one, otherwise each channel to its own and the
// missing ones from the first channels again.
void ConvertChannels(const std::int16_t* in, unsigned inChannels, std::int16_t* out, unsigned outChannels, long frames);

// What an ALSA error means for the loop.
enum class PcmTrouble {
    Xrun,     // -EPIPE: a buffer ran dry or over; prepare and go on
    Suspend,  // -ESTRPIPE: the machine slept; resume or prepare
    Gone,     // the device vanished: the sound ends
    Again,    // nothing yet
    Other,
};
PcmTrouble TroubleOf(int error);

}  // namespace rastel
