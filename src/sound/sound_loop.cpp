/*
 * Moves sound from a capture device to a playback device a period at a time, while keeping the
 * delay between them near a target. SoundPump::Open configures capture first and then playback
 * with capture's agreed rate and channels, derives the queue, drift and ramp sizes in frames, and
 * starts capture. Pump waits for a period, reads it, converts channels, drops or repeats a frame
 * as the drift rule says, applies the gain ramp and writes. Before its first write it primes
 * playback with silence, and it starts playback after that write. Errors go through Fail, which
 * idles, restarts or ends the loop. SoundLoop runs Pump on its own thread, and statsMutex_ guards
 * the stats for readers on other threads.
 */
#include "sound/sound_loop.h"

#include <algorithm>
#include <cerrno>

namespace rastel {

namespace {

// Converts microseconds to frames in 64-bit arithmetic, rounding down: 5000 us at 48000 Hz gives
// 240 frames, and 15000 us gives 720.
long Frames(std::chrono::microseconds time, unsigned rate) {
    return static_cast<long>(time.count() * static_cast<long long>(rate) / 1'000'000);
}

// The capture buffer holds a stall of the loop's thread this long before
// it runs over; what it holds then beyond the delay kept is dropped at once.
constexpr std::chrono::microseconds kCaptureBuffer{100'000};
// The output's buffer is as long: the loop keeps it filled to the queue
// alone, and the rest is room for a burst after a stall.
constexpr std::chrono::microseconds kPlaybackBuffer{100'000};

}  // namespace

// Accumulates the buckets until the running count reaches share of the total, then returns that
// bucket's upper edge. With delays {2,3,5} and share 0.5, wanted is 5; seen reaches 5 at i=1, so
// the result is 1.0 ms. An empty histogram gives 0.
double SoundStats::DelayShareMs(double share) const {
    std::uint64_t total = 0;
    for (const std::uint32_t n : delays) total += n;
    if (total == 0) return 0;
    const double wanted = share * static_cast<double>(total);
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < delays.size(); ++i) {
        seen += delays[i];
        if (static_cast<double>(seen) >= wanted) return static_cast<double>(i + 1) * kStepMs;
    }
    return static_cast<double>(delays.size()) * kStepMs;
}

SoundPump::SoundPump(SoundSettings settings, PcmOpener opener)
    : settings_(std::move(settings)), opener_(std::move(opener)) {
    // Mute and volume live in atomics, so SetMuted and SetVolume from other threads never touch
    // settings_.
    muted_ = settings_.muted;
    volume_ = settings_.volume;
}

// Devices from an earlier Open are released first. Each failure below also releases whatever was
// already opened, so a failed Open holds neither device.
bool SoundPump::Open(std::string& why) {
    capture_.reset();
    playback_.reset();
    int error = 0;
    std::string detail;
    capture_ = opener_(settings_.capture, PcmStream::Capture, error, detail);
    if (!capture_) {
        why = PcmError(settings_.capture, PcmStream::Capture, PcmStep::Open, error, detail);
        return false;
    }
    const PcmWanted fromCard{settings_.rate, 2, settings_.period, kCaptureBuffer};
    if ((error = capture_->Configure(fromCard, captureFormat_, detail)) < 0) {
        why = PcmError(settings_.capture, PcmStream::Capture, PcmStep::Configure, error, detail);
        capture_.reset();
        return false;
    }
    playback_ = opener_(settings_.playback, PcmStream::Playback, error, detail);
    if (!playback_) {
        why = PcmError(settings_.playback, PcmStream::Playback, PcmStep::Open, error, detail);
        capture_.reset();
        return false;
    }
    // Playback is asked for capture's agreed rate and channels, so capture must be configured
    // before playback is opened. Playback may still agree to a different channel count, which Pump
    // converts each period.
    const PcmWanted toOutput{captureFormat_.rate, captureFormat_.channels, settings_.period, kPlaybackBuffer};
    if ((error = playback_->Configure(toOutput, playbackFormat_, detail)) < 0) {
        why = PcmError(settings_.playback, PcmStream::Playback, PcmStep::Configure, error, detail);
        capture_.reset();
        playback_.reset();
        return false;
    }
    const unsigned rate = captureFormat_.rate;
    // Example at 48000 Hz with a 240-frame period and a 15 ms queue: queue_ is 720, and DriftRule
    // gets 960, 120 and max(960, 960) = 960.
    const long period = std::max(1L, captureFormat_.period);
    queue_ = std::max(period, Frames(settings_.queue, rate));
    drift_ = DriftRule(period + queue_, std::max(1L, period / 2), std::max(4 * period, Frames(std::chrono::milliseconds(20), rate)));
    ramp_ = GainRamp(std::max(1L, Frames(settings_.ramp, rate)));
    // The ramp starts from zero gain, so the first sound comes up from silence.
    ramp_.Silence();
    in_.assign(static_cast<std::size_t>(period * captureFormat_.channels), 0);
    // out_ has room for one frame beyond a period, which is where Pump puts a repeated frame;
    // silence_ holds a whole queue.
    out_.assign(static_cast<std::size_t>((period + 1) * playbackFormat_.channels), 0);
    silence_.assign(static_cast<std::size_t>(queue_ * playbackFormat_.channels), 0);
    playbackRunning_ = false;
    {
        const std::lock_guard lock(statsMutex_);
        stats_ = SoundStats{};
    }
    // Only capture is started here; Pump starts playback after its first write. A failure here is
    // reported as a Configure step with "cannot start".
    if ((error = capture_->Start()) < 0) {
        why = PcmError(settings_.capture, PcmStream::Capture, PcmStep::Configure, error, "cannot start");
        capture_.reset();
        playback_.reset();
        return false;
    }
    return true;
}

// Again means nothing is ready, so the result is Idle. An xrun or suspend gets Restart and
// continues as Going if that works. Anything else is Ended, and a reason already written by
// Restart is kept.
SoundPump::Step SoundPump::Fail(PcmStream stream, int error, std::string& why) {
    const PcmTrouble trouble = TroubleOf(error);
    if (trouble == PcmTrouble::Again) return Step::Idle;
    if ((trouble == PcmTrouble::Xrun || trouble == PcmTrouble::Suspend) && Restart(stream, error, why)) {
        return Step::Going;
    }
    if (why.empty()) {
        why = PcmError(stream == PcmStream::Capture ? settings_.capture : settings_.playback, stream, PcmStep::Run,
                       error, "");
    }
    return Step::Ended;
}

// After prepare, capture is started again at once. Playback is not started here: playbackRunning_
// becomes false, so the next Pump primes it with silence and starts it. The drift rule is reset so
// it begins afresh after the gap.
bool SoundPump::Restart(PcmStream stream, int error, std::string& why) {
    Pcm& pcm = stream == PcmStream::Capture ? *capture_ : *playback_;
    const std::string& name = stream == PcmStream::Capture ? settings_.capture : settings_.playback;
    int e = pcm.Recover(error);
    if (e == 0 && stream == PcmStream::Capture) e = pcm.Start();
    if (e < 0) {
        why = PcmError(name, stream, PcmStep::Run, e, "after " + std::string(error == -ESTRPIPE ? "a suspend" : "an xrun"));
        return false;
    }
    if (stream == PcmStream::Playback) playbackRunning_ = false;
    // What follows the gap comes up from silence, so no click stays.
    ramp_.Silence();
    drift_.Reset();
    const std::lock_guard lock(statsMutex_);
    ++stats_.xruns;
    return true;
}

SoundPump::Step SoundPump::Pump(std::chrono::milliseconds atMost, std::string& why) {
    if (!capture_ || !playback_) {
        why = "the sound devices are not open";
        return Step::Ended;
    }
    // Waits at most atMost; 0 means no period arrived, and the pump idles.
    const int ready = capture_->Wait(atMost);
    if (ready < 0) return Fail(PcmStream::Capture, ready, why);
    if (ready == 0) return Step::Idle;
    long captureDelay = 0;
    // The capture delay is taken before the read, so it still counts the period about to be read.
    // A failing or negative delay counts as 0 instead of ending the loop.
    if (capture_->Delay(captureDelay) < 0 || captureDelay < 0) captureDelay = 0;
    const long got = capture_->Read(in_.data(), captureFormat_.period);
    if (got < 0) return Fail(PcmStream::Capture, static_cast<int>(got), why);
    if (got == 0) return Step::Idle;

    const unsigned channels = playbackFormat_.channels;
    ConvertChannels(in_.data(), captureFormat_.channels, out_.data(), channels, got);
    long frames = got;
    std::uint64_t dropped = 0, repeated = 0;
    // Before playback runs, the queue counts as queue_, which is the silence about to be written.
    long queued = queue_;
    if (playbackRunning_) {
        const int e = playback_->Delay(queued);
        if (e < 0) {
            const Step step = Fail(PcmStream::Playback, e, why);
            if (step != Step::Going) return step;
            // Playback recovered and will be primed anew, so its queue again counts as queue_.
            queued = queue_;
        }
    }
    // This is the delay from card to output in frames: a capture delay of 240 plus a playback
    // queue of 720 gives 960, which is 20 ms at 48000 Hz.
    const long delay = captureDelay + queued;
    if (playbackRunning_) {
        // Corrections apply only while playback runs. A positive correction cuts up to the whole
        // period from its end. A negative one repeats only the last frame, once, into the spare
        // slot of out_, whatever its size.
        const long correction = drift_.Next(delay);
        if (correction > 0) {
            const long drop = std::min(correction, frames);
            frames -= drop;
            dropped += static_cast<std::uint64_t>(drop);
        } else if (correction < 0) {
            std::copy_n(out_.data() + (frames - 1) * channels, channels, out_.data() + frames * channels);
            ++frames;
            ++repeated;
        }
    }
    // At the start and after an xrun the output begins anew with the whole
    // queue of silence before it: what the card holds beyond a period more
    // (a card that gives its frames in bursts keeps a burst) is let go now,
    // while the sound comes up from silence, rather than worked off a frame
    // a period with the delay too long meanwhile.
    if (!playbackRunning_) {
        // The excess is the capture delay beyond the period just read plus one more period. With a
        // delay of 1000, 240 read and a 240-frame period, 520 frames are read and discarded in
        // chunks of at most 240. out_ already holds the current period, so that period is still
        // played.
        for (long excess = captureDelay - got - captureFormat_.period; excess > 0;) {
            const long n = capture_->Read(in_.data(), std::min(excess, captureFormat_.period));
            if (n <= 0) break;
            excess -= n;
            dropped += static_cast<std::uint64_t>(n);
        }
    }
    // The gain is aimed afresh each period, so a mute or volume change from another thread shows
    // at the next one. silent_ becomes true only when muted and the ramp has reached zero.
    ramp_.Aim(muted_ ? 0.0 : VolumeGain(volume_));
    ramp_.Apply(out_.data(), frames, channels);
    silent_ = muted_ && ramp_.Gain() == 0.0;

    std::uint64_t played = 0;
    if (!playbackRunning_) {
        // The queue filled with silence first, so that the output starts
        // with the delay the loop keeps and never runs dry at once.
        for (long left = queue_; left > 0;) {
            // The silence is written from where the last write left off. -EAGAIN stops the priming
            // early, and the rest of it is not written.
            const long w = playback_->Write(silence_.data() + (queue_ - left) * channels, left);
            if (w == -EAGAIN) break;
            if (w < 0) return Fail(PcmStream::Playback, static_cast<int>(w), why);
            left -= w;
            played += static_cast<std::uint64_t>(w);
        }
    }
    // The loop continues after partial writes until the whole period is taken, the output is full,
    // or an error occurs.
    for (long done = 0; done < frames;) {
        const long w = playback_->Write(out_.data() + done * channels, frames - done);
        if (w == -EAGAIN) {
            // No room: the output has stopped taking frames as fast as
            // they come; what does not fit is dropped, never held.
            dropped += static_cast<std::uint64_t>(frames - done);
            break;
        }
        if (w < 0) {
            const Step step = Fail(PcmStream::Playback, static_cast<int>(w), why);
            if (step != Step::Going) return step;
            // After playback has been restarted, the rest of this period is dropped.
            // playbackRunning_ is now false, so the next Pump primes and starts the output again.
            dropped += static_cast<std::uint64_t>(frames - done);
            break;
        }
        done += w;
        played += static_cast<std::uint64_t>(w);
    }
    // Playback starts only once something was written. If every write met -EAGAIN, it stays
    // stopped, and the next Pump primes it again.
    if (!playbackRunning_ && played > 0) {
        const int e = playback_->Start();
        if (e < 0) return Fail(PcmStream::Playback, e, why);
        playbackRunning_ = true;
    }

    // 960 frames at 48000 Hz gives 20 ms, which lands in bucket 40. Any delay of 199.5 ms or more
    // lands in the last bucket, 399.
    const double ms = static_cast<double>(delay) * 1000.0 / static_cast<double>(captureFormat_.rate);
    const std::lock_guard lock(statsMutex_);
    stats_.captured += static_cast<std::uint64_t>(got);
    stats_.played += played;
    stats_.dropped += dropped;
    stats_.repeated += repeated;
    stats_.gain = ramp_.Gain();
    ++stats_.periods;
    stats_.delayMs = ms;
    stats_.worstMs = std::max(stats_.worstMs, ms);
    const auto step = static_cast<std::size_t>(ms / SoundStats::kStepMs);
    ++stats_.delays[std::min(step, stats_.delays.size() - 1)];
    return Step::Going;
}

SoundStats SoundPump::Stats() const {
    // The copy is taken under the lock, so a reader on another thread gets one consistent
    // snapshot.
    const std::lock_guard lock(statsMutex_);
    return stats_;
}

// The stats are left as they are, so they can still be read after Close.
void SoundPump::Close() {
    capture_.reset();
    playback_.reset();
    playbackRunning_ = false;
}

SoundLoop::SoundLoop(SoundSettings settings, PcmOpener opener) : pump_(std::move(settings), std::move(opener)) {}

SoundLoop::~SoundLoop() { Stop(); }

// A running thread is stopped first. The devices open on the caller's thread, so why is filled
// before Start returns. The flags and lost_ are reset before the new thread exists.
bool SoundLoop::Start(std::function<void()> ended, std::string& why) {
    if (thread_.joinable()) Stop();
    if (!pump_.Open(why)) return false;
    {
        const std::lock_guard lock(mutex_);
        lost_.clear();
    }
    stop_ = false;
    over_ = false;
    thread_ = std::thread([this, ended = std::move(ended)] { Run(ended); });
    return true;
}

// Run notices stop_ within one slice, because Pump waits at most that long. The devices are closed
// only after the join, so the thread never uses a closed device.
void SoundLoop::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
    pump_.Close();
    const std::lock_guard lock(mutex_);
    lost_.clear();
}

void SoundLoop::Run(const std::function<void()>& ended) {
    // How long a wait for the card lasts at most, and so how soon Stop is heard.
    constexpr std::chrono::milliseconds kSlice{50};
    while (!stop_) {
        std::string why;
        const SoundPump::Step step = pump_.Pump(kSlice, why);
        // lost_ and over_ are set under the mutex before the notify, so WaitSilent's predicate
        // sees them. The devices stay open until Stop, which joins and closes them.
        if (step == SoundPump::Step::Ended) {
            {
                const std::lock_guard lock(mutex_);
                lost_ = why;
                over_ = true;
            }
            quiet_.notify_all();
            if (ended) ended();
            return;
        }
        // The notify happens under the mutex, so a waiter between checking its predicate and
        // sleeping cannot miss it.
        if (pump_.Silent()) {
            const std::lock_guard lock(mutex_);
            quiet_.notify_all();
        }
    }
}

bool SoundLoop::WaitSilent(std::chrono::milliseconds atMost) {
    std::unique_lock lock(mutex_);
    // An ended loop also wakes the waiter, but the result is true only if the output is actually
    // silent; on timeout wait_for yields the predicate's value, which the second check narrows to
    // silence.
    return quiet_.wait_for(lock, atMost, [this] { return pump_.Silent() || over_; }) && pump_.Silent();
}

std::string SoundLoop::Lost() const {
    const std::lock_guard lock(mutex_);
    return lost_;
}

}  // namespace rastel
