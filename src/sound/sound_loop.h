#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sound/pcm.h"
#include "sound/sound_rules.h"

namespace rastel {

struct SoundSettings {
    std::string capture;               // the card's ALSA capture device
    std::string playback = "default";  // where it is heard
    unsigned rate = 0;                 // 0: the card's own
    std::chrono::microseconds period{5000};
    // What waits for the output beyond the period being read: with the
    // period, the delay from the card to the output that the loop keeps.
    std::chrono::microseconds queue{15000};
    std::chrono::microseconds ramp{5000};  // a mute's or a volume's swing
    int volume = 100;                      // %
    bool muted = false;
};

// What the loop has done, for the benchmark and the tests.
struct SoundStats {
    std::uint64_t captured = 0;  // frames read from the card
    std::uint64_t played = 0;    // frames handed to the output, the silence before a start included
    std::uint64_t dropped = 0;   // frames left out to keep the delay
    std::uint64_t repeated = 0;  // frames played twice to keep it
    std::uint64_t xruns = 0;     // recoveries of either device (a suspend included)
    std::uint64_t periods = 0;   // periods measured
    double delayMs = 0;          // the delay from the card to the output, at the last period
    double worstMs = 0;          // and the worst since the start
    double gain = 0;             // where the gain stands now
    // Periods by their measured delay, in steps of kStepMs; the last takes
    // every longer one.
    static constexpr double kStepMs = 0.5;
    std::array<std::uint32_t, 400> delays{};
    // The delay that share (0..1) of the periods measured did not exceed.
    double DelayShareMs(double share) const;
};

// The card's sound to the output, a period at a time, on whatever thread
// calls Pump. SoundLoop runs it on a thread of its own; the tests and the
// benchmark may drive it themselves.
class SoundPump {
public:
    explicit SoundPump(SoundSettings settings, PcmOpener opener = AlsaOpener());

    // Opens and sets up both devices; false with the reason, naming the
    // device. A device another program holds is said at once.
    bool Open(std::string& why);
    enum class Step { Going, Idle, Ended };
    // One period from the card to the output; Idle when none came within
    // atMost, Ended with the reason when a device has failed or gone.
    Step Pump(std::chrono::milliseconds atMost, std::string& why);

    // Both callable from any thread; they take effect at the next period,
    // over the ramp.
    void SetMuted(bool muted) { muted_ = muted; }
    void SetVolume(int percent) { volume_ = percent; }
    bool Muted() const { return muted_; }
    // True once the output has come down to silence (at once when not muted).
    bool Silent() const { return silent_; }

    SoundStats Stats() const;
    // Lets both devices go, for another program to have them.
    void Close();
    const PcmFormat& CaptureFormat() const { return captureFormat_; }
    const PcmFormat& PlaybackFormat() const { return playbackFormat_; }
    // The delay the loop keeps, in frames.
    long Target() const { return drift_.Target(); }

private:
    Step Fail(PcmStream stream, int error, std::string& why);
    // After an xrun or a suspend: prepared again, the queue to be filled
    // anew and the sound to fade in.
    bool Restart(PcmStream stream, int error, std::string& why);

    SoundSettings settings_;
    PcmOpener opener_;
    std::unique_ptr<Pcm> capture_, playback_;
    PcmFormat captureFormat_, playbackFormat_;
    long queue_ = 0;  // frames
    DriftRule drift_{0, 1, 1};
    GainRamp ramp_{1};
    bool playbackRunning_ = false;
    std::vector<std::int16_t> in_, out_, silence_;
    std::atomic<bool> muted_{false};
    std::atomic<int> volume_{100};
    std::atomic<bool> silent_{false};
    mutable std::mutex statsMutex_;
    SoundStats stats_;
};

// The pump on a thread of its own, from Start to Stop or to a device's end.
class SoundLoop {
public:
    explicit SoundLoop(SoundSettings settings, PcmOpener opener = AlsaOpener());
    ~SoundLoop();
    SoundLoop(const SoundLoop&) = delete;
    SoundLoop& operator=(const SoundLoop&) = delete;

    // Opens the devices here, so that what is wrong is said at once, then
    // starts the thread. ended is called on the loop's thread, once, when a
    // device fails or vanishes (the reason is Lost()); never after Stop.
    bool Start(std::function<void()> ended, std::string& why);
    void Stop();
    bool Running() const { return thread_.joinable() && !over_; }

    void SetMuted(bool muted) { pump_.SetMuted(muted); }
    void SetVolume(int percent) { pump_.SetVolume(percent); }
    // Waits at most atMost for the output to have come down to silence
    // after SetMuted(true): what is captured after this is not heard.
    bool WaitSilent(std::chrono::milliseconds atMost);

    SoundStats Stats() const { return pump_.Stats(); }
    const SoundPump& Pump() const { return pump_; }
    // Why the sound ended; empty while it goes on or after Stop.
    std::string Lost() const;

private:
    void Run(const std::function<void()>& ended);

    SoundPump pump_;
    std::thread thread_;
    std::atomic<bool> stop_{false}, over_{false};
    mutable std::mutex mutex_;
    std::condition_variable quiet_;
    std::string lost_;
};

}  // namespace rastel
