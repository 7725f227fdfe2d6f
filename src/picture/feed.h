#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/wakers.h"
#include "picture/capture.h"
#include "picture/deinterlace.h"
#include "picture/frame.h"
#include "picture/quality.h"
#include "picture/wss.h"

namespace rastel {

// What the decoder says of its input where the driver tells it: the flags of
// VIDIOC_ENUMINPUT, or the simulated card's by the same rule as its picture.
using DecoderStatus = Capture::InputStatus;

// Where frames come from: the capture node, or the simulated card.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // False with the reason, which names the device.
    virtual bool Start(std::string& why) = 0;
    virtual void Stop() = 0;
    enum class Next { Frame, None, Gone };
    using Time = std::chrono::steady_clock::time_point;
    // Waits at most atMost for the next frame, and says when it was taken
    // off the air (the decoder's own timestamp where it gives one). Gone,
    // with the reason, when the device has vanished.
    virtual Next Wait(RgbFrame& frame, DecoderStatus& status, Time& captured, std::string& why,
                      std::chrono::milliseconds atMost) = 0;
    // The frame's width to height as the decoder means it (4:3 for PAL),
    // whatever its pixels' count.
    virtual double Aspect() const { return 4.0 / 3.0; }
    // What the broadcast's Wide Screen Signalling says of the picture now;
    // nothing where none is read.
    virtual std::optional<WssFormat> Signalled() const { return std::nullopt; }
    // The broadcast's signalling is read at all (the card has a VBI node).
    virtual bool ReadsSignalling() const { return false; }
    // The time from one field to the next: 20 ms on 625 lines.
    virtual std::chrono::microseconds FieldPeriod() const { return std::chrono::microseconds(20000); }
};

// The card's decoder through its capture node.
class CaptureSource final : public FrameSource {
public:
    CaptureSource(driver::SysCalls sys, Capture::Settings settings);
    bool Start(std::string& why) override;
    void Stop() override;
    Next Wait(RgbFrame& frame, DecoderStatus& status, Time& captured, std::string& why,
              std::chrono::milliseconds atMost) override;
    std::optional<WssFormat> Signalled() const override { return wss_ ? wss_->Signalled() : std::nullopt; }
    bool ReadsSignalling() const override { return wss_ && wss_->Running(); }
    std::chrono::microseconds FieldPeriod() const override;

private:
    void ReadWss();

    driver::SysCalls sys_;
    std::unique_ptr<WssReader> wss_;  // where the card has a VBI node; made before capture_ takes the settings
    Capture capture_;
};

// The simulated card: 25 frames a second of the simulated picture, for the
// carriers and the frequency that tuned() tells at each frame (nothing: the
// tuner was never set, noise). tuned is called on the feed's thread. Its
// frames' fields are laid out as layout says, top field first by default as
// on PAL; TopField or BottomField gives 50 fields a second alone, as
// V4L2_FIELD_ALTERNATE does, that one first.
class SimulatedSource final : public FrameSource {
public:
    struct Tuning {
        bool tuned = false;
        double mhz = 0;
    };
    SimulatedSource(std::vector<double> carriersMHz, std::function<Tuning()> tuned, int width = 720, int height = 576,
                    FieldLayout layout = FieldLayout::InterleavedTopFirst);
    bool Start(std::string& why) override;
    void Stop() override {}
    Next Wait(RgbFrame& frame, DecoderStatus& status, Time& captured, std::string& why,
              std::chrono::milliseconds atMost) override;

    static constexpr std::chrono::milliseconds kFramePeriod{40};

private:
    std::vector<double> carriers_;
    std::function<Tuning()> tuned_;
    int width_, height_;
    FieldLayout layout_;
    std::uint64_t frames_ = 0;
    std::chrono::steady_clock::time_point next_;
};

// The simulated card's decoder flags, by the rule of its picture.
DecoderStatus SimulatedStatus(const std::vector<double>& carriersMHz, bool tuned, double tunedMHz);

// One picture as the feed hands it on, one a field of an interlaced frame:
// made once on the feed's thread, then shared by every taker and never
// written again.
struct PictureShot {
    RgbFrame frame;  // whole and deinterlaced: never a field alone
    // The same pixels as 0xFFRRGGBB words, the form a screen draws from
    // without converting each pixel itself; made only while a taker that
    // draws holds a lease, empty otherwise.
    std::vector<std::uint32_t> xrgb;
    PictureQuality quality;
    DecoderStatus decoder;
    std::optional<WssFormat> wss;  // what the broadcast signalled as it came
    bool signalling = false;       // the card's signalling is read: a label may come
    std::uint64_t number = 0;    // of the frame it comes from: 1 for the first since the feed started
    std::uint64_t sequence = 0;  // of the pictures: 1 for the first since the feed started
    int field = 0;               // of its frame's: 0 the earlier (or the only one), 1 the later
    DeinterlaceMode mode = DeinterlaceMode::Bob;
    std::chrono::steady_clock::time_point captured;  // its frame taken off the air
    std::chrono::steady_clock::time_point arrived;   // handed to the takers
};
using SharedShot = std::shared_ptr<const PictureShot>;

// Frames from a source, taken on a thread of the feed's own so that a search
// or a survey on the bus never waits for one, each judged there too, and
// deinterlaced there into a picture a field: the two pictures of a frame are
// handed on a field period apart, 50 a second from PAL's 25 frames. Takers
// reach it through leases (below); a taker learns of a frame from its waker
// (called on the feed's thread; it should only wake the taker's own loop).
class PictureFeed {
public:
    explicit PictureFeed(std::unique_ptr<FrameSource> source);
    ~PictureFeed();
    PictureFeed(const PictureFeed&) = delete;
    PictureFeed& operator=(const PictureFeed&) = delete;

    // Starts the source here (so a busy or missing device is said at once),
    // then the thread. False with the reason.
    bool Start(std::function<void()> arrived, std::string& why);
    void Stop();
    bool Running() const { return thread_.joinable(); }
    // Another taker to wake at each frame and at the loss; the id removes it.
    // Once RemoveWaker returns, the waker is not running and is never called again.
    int AddWaker(std::function<void()> waker);
    void RemoveWaker(int id);
    double Aspect() const { return source_->Aspect(); }
    // How the frames' fields become pictures, from the next picture on.
    void SetDeinterlace(DeinterlaceMode mode) { mode_ = static_cast<int>(mode); }
    DeinterlaceMode Deinterlace() const { return static_cast<DeinterlaceMode>(mode_.load()); }

    // The newest frame, when it is newer than shot (nothing: any).
    bool Latest(SharedShot& shot);
    // Waits at most atMost for a frame numbered at least number and newer
    // than shot.
    bool WaitFor(std::uint64_t number, std::chrono::milliseconds atMost, SharedShot& shot);
    // Frames taken since the feed started, shown or not.
    std::uint64_t Frames() const { return frames_; }
    // Pictures handed on since the feed started.
    std::uint64_t Pictures() const { return pictures_; }
    // Why the frames stopped (the device vanished); empty while they come.
    std::string Lost() const;

private:
    friend class PictureLease;
    // A picture later than the one of sequence after, of a frame numbered at
    // least atLeast, waiting at most atMost.
    bool Take(std::uint64_t after, std::uint64_t atLeast, std::chrono::milliseconds atMost, SharedShot& shot);
    void Run();
    void Wake();
    // The shot to fill next: the one no taker holds any more, else a new one.
    std::shared_ptr<PictureShot> Blank(std::shared_ptr<PictureShot>& spare);

    std::unique_ptr<FrameSource> source_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> frames_{0};
    std::atomic<std::uint64_t> pictures_{0};
    std::atomic<int> mode_{static_cast<int>(DeinterlaceMode::Bob)};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<PictureShot> latest_;  // written only before it is handed on
    std::string lost_;
    std::atomic<int> screens_{0};  // leases whose takers draw
    Wakers wakers_;
};

// One taker's hold on a feed (the picture window, a survey, a snapshot, a
// status): the feed runs while any lease on it is held, and each lease has
// its own cursor, from the frame the feed had reached when it began, so a
// taker never waits for a number that belonged to another feed or another
// taker. A taker that draws (forScreen) gets each frame's screen words too.
class PictureLease {
public:
    PictureLease(std::shared_ptr<PictureFeed> feed, std::function<void()> arrived, bool forScreen = false);
    ~PictureLease();
    PictureLease(const PictureLease&) = delete;
    PictureLease& operator=(const PictureLease&) = delete;

    // The newest frame, when it is newer than the last this lease took.
    bool Latest(SharedShot& shot);
    // Waits at most atMost for a frame numbered at least number, and newer
    // than the last this lease took.
    bool WaitFor(std::uint64_t number, std::chrono::milliseconds atMost, SharedShot& shot);
    // The number the feed's frames have reached, of the count shots carry.
    std::uint64_t Frames() const { return feed_->Frames(); }
    std::string Lost() const { return feed_->Lost(); }
    double Aspect() const { return feed_->Aspect(); }

private:
    bool Taken(bool took, const SharedShot& shot);

    std::shared_ptr<PictureFeed> feed_;
    int waker_ = -1;
    bool forScreen_;
    std::uint64_t seen_;  // the sequence of the last picture taken, or where the lease began
};

}  // namespace rastel
