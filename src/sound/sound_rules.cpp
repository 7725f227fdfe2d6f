/*
 * Small rules for the sound path. DriftRule turns each period's measured delay into frames to drop
 * or repeat, using an exponential average that is reset when a backlog appears. GainRamp moves the
 * gain toward its aim one frame at a time while it scales interleaved 16-bit samples.
 * ConvertChannels remaps interleaved frames from one channel count to another. TroubleOf sorts
 * ALSA's negative error codes into what the loop should do. Next is meant to be called once per
 * period, and after Reset the next measure seeds the average.
 */
#include "sound/sound_rules.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace rastel {

namespace {
// How quickly the average follows the measure: over some sixteen periods,
// so that one late wake of the thread never costs a frame.
constexpr double kFollow = 1.0 / 16;
}  // namespace

DriftRule::DriftRule(long target, long band, long ceiling)
    : target_(target), band_(std::max(1L, band)), ceiling_(std::max(band_, ceiling)) {}

long DriftRule::Next(long delay) {
    // With target 1000 and ceiling 400, a delay of 1500 exceeds 1400: 500 frames are dropped at
    // once and the average is set back to 1000.
    if (delay > target_ + ceiling_) {
        // A backlog, not drift: away with it at once, and the average
        // starts again where it was meant to be.
        average_ = static_cast<double>(target_);
        started_ = true;
        return delay - target_;
    }
    if (!started_) {
        average_ = static_cast<double>(delay);
        started_ = true;
    } else {
        // With an average of 1000, a delay of 1160 moves the average by 160/16 = 10 frames.
        average_ += (static_cast<double>(delay) - average_) * kFollow;
    }
    if (average_ > static_cast<double>(target_ + band_)) {
        // The average takes off the one frame dropped, so the same excess does not trigger a drop
        // again in the next period.
        average_ -= 1;
        return 1;
    }
    if (average_ < static_cast<double>(target_ - band_)) {
        average_ += 1;
        return -1;
    }
    return 0;
}

// With rampFrames 480, the step is 1/480 per frame, so a full swing takes 480 frames; a zero or
// negative count is treated as 1.
GainRamp::GainRamp(long rampFrames) : step_(1.0 / static_cast<double>(std::max(1L, rampFrames))) {}

void GainRamp::Aim(double gain) { aim_ = std::clamp(gain, 0.0, 1.0); }

void GainRamp::Apply(std::int16_t* samples, long frames, unsigned channels) {
    // Once settled at full gain, the samples are left untouched; settled at zero, they are simply
    // zeroed.
    if (gain_ == aim_ && gain_ == 1.0) return;
    if (gain_ == aim_ && gain_ == 0.0) {
        std::fill(samples, samples + frames * channels, std::int16_t{0});
        return;
    }
    for (long f = 0; f < frames; ++f) {
        // The gain moves once per frame, before that frame's channels are scaled, so all channels
        // of a frame share one gain.
        if (gain_ < aim_) {
            gain_ = std::min(aim_, gain_ + step_);
        } else if (gain_ > aim_) {
            gain_ = std::max(aim_, gain_ - step_);
        }
        for (unsigned c = 0; c < channels; ++c) {
            std::int16_t& s = samples[f * channels + c];
            const long scaled = std::lround(static_cast<double>(s) * gain_);
            s = static_cast<std::int16_t>(std::clamp(scaled, -32768L, 32767L));
        }
    }
}

double VolumeGain(int percent) { return static_cast<double>(std::clamp(percent, 0, 100)) / 100.0; }

void ConvertChannels(const std::int16_t* in, unsigned inChannels, std::int16_t* out, unsigned outChannels,
                     long frames) {
    // A zero channel count on either side writes nothing.
    if (inChannels == 0 || outChannels == 0) return;
    for (long f = 0; f < frames; ++f) {
        const std::int16_t* from = in + f * inChannels;
        std::int16_t* to = out + f * outChannels;
        if (outChannels == 1 && inChannels > 1) {
            long sum = 0;
            for (unsigned c = 0; c < inChannels; ++c) sum += from[c];
            // Integer division truncates toward zero: samples -3 and -2 mix to -5/2 = -2.
            to[0] = static_cast<std::int16_t>(sum / static_cast<long>(inChannels));
            continue;
        }
        // Going from 2 channels to 4 gives L, R, L, R; going from 4 to 2 keeps the first two.
        for (unsigned c = 0; c < outChannels; ++c) to[c] = from[c % inChannels];
    }
}

PcmTrouble TroubleOf(int error) {
    // ALSA calls return negated errno values, so the code is negated before the match.
    switch (-error) {
        case EPIPE:
            return PcmTrouble::Xrun;
        case ESTRPIPE:
            return PcmTrouble::Suspend;
        case EAGAIN:
            return PcmTrouble::Again;
        case ENODEV:
        case EBADFD:
        case ENXIO:
        case EIO:
        case ESHUTDOWN:
            return PcmTrouble::Gone;
        default:
            return PcmTrouble::Other;
    }
}

}  // namespace rastel
