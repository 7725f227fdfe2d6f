#include "picture/feed.h"

#include <poll.h>

#include <cerrno>
#include <algorithm>
#include <cmath>

#include "picture/sim_picture.h"

namespace rastel {

namespace {
// How long the feed's thread waits at a time, and so how soon it stops.
constexpr std::chrono::milliseconds kWaitSlice{50};
}  // namespace

CaptureSource::CaptureSource(driver::SysCalls sys, Capture::Settings settings)
    : sys_(sys),
      wss_(settings.vbiDevice.empty() ? nullptr : std::make_unique<WssReader>(sys, settings.vbiDevice)),
      capture_(sys, std::move(settings)) {}

bool CaptureSource::Start(std::string& why) {
    if (!capture_.Start(why)) return false;
    // A picture without its signalling is still the picture: shown at the
    // decoder's own aspect.
    std::string ignored;
    if (wss_ && !wss_->Start(ignored)) wss_.reset();
    return true;
}

void CaptureSource::Stop() {
    if (wss_) wss_->Stop();
    capture_.Stop();
}

void CaptureSource::ReadWss() {
    std::string ignored;
    if (wss_ && !wss_->Drain(ignored)) wss_.reset();
}

std::chrono::microseconds CaptureSource::FieldPeriod() const {
    // 60000/1001 fields a second on 525 lines, 50 on every other standard.
    const v4l2_std_id standard = capture_.Standard();
    return (standard & V4L2_STD_525_60) && !(standard & V4L2_STD_625_50) ? std::chrono::microseconds(16683)
                                                                          : std::chrono::microseconds(20000);
}

FrameSource::Next CaptureSource::Wait(RgbFrame& frame, DecoderStatus& status, Time& captured, std::string& why,
                                      std::chrono::milliseconds atMost) {
    if (!capture_.Streaming()) return Next::None;
    ReadWss();
    pollfd ready{capture_.Fd(), POLLIN, 0};
    const int n = sys_.poll(&ready, 1, static_cast<int>(atMost.count()));
    if (n < 0 && errno != EINTR) {
        why = "cannot wait for a frame";
        capture_.Stop();
        return Next::Gone;
    }
    if (n <= 0) return Next::None;
    switch (capture_.Take(frame, why)) {
        case Capture::Taken::Frame:
            ReadWss();
            status = capture_.Status();
            captured = capture_.LastCaptured();
            return Next::Frame;
        case Capture::Taken::Gone: return Next::Gone;
        case Capture::Taken::None: break;
    }
    // POLLERR or POLLHUP with nothing to take: the driver went away between
    // two frames.
    if (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        if (capture_.Take(frame, why) == Capture::Taken::Gone) return Next::Gone;
    }
    return Next::None;
}

DecoderStatus SimulatedStatus(const std::vector<double>& carriersMHz, bool tuned, double tunedMHz) {
    double nearest = 1e9;
    if (tuned) {
        for (double c : carriersMHz) nearest = std::min(nearest, std::fabs(tunedMHz - c));
    }
    DecoderStatus s;
    s.known = true;
    s.signal = s.horizontalLock = nearest <= 1.0;
    s.colour = nearest <= 0.25;
    return s;
}

SimulatedSource::SimulatedSource(std::vector<double> carriersMHz, std::function<Tuning()> tuned, int width, int height,
                                 FieldLayout layout)
    : carriers_(std::move(carriersMHz)), tuned_(std::move(tuned)), width_(width), height_(height), layout_(layout) {}

bool SimulatedSource::Start(std::string&) {
    next_ = std::chrono::steady_clock::now();
    return true;
}

FrameSource::Next SimulatedSource::Wait(RgbFrame& frame, DecoderStatus& status, Time& captured, std::string&,
                                        std::chrono::milliseconds atMost) {
    const auto now = std::chrono::steady_clock::now();
    if (next_ > now + atMost) {
        std::this_thread::sleep_for(atMost);
        return Next::None;
    }
    std::this_thread::sleep_until(next_);
    // A late frame does not bring a burst of catching up: the next is a
    // period after this one. Fields alone come twice as often.
    const bool single = layout_ == FieldLayout::TopField || layout_ == FieldLayout::BottomField;
    next_ = std::max(next_ + (single ? kFramePeriod / 2 : kFramePeriod), std::chrono::steady_clock::now());
    // The frame shows the tuning of this moment, as a decoder's the field it
    // starts to take.
    captured = std::chrono::steady_clock::now();
    const Tuning t = tuned_ ? tuned_() : Tuning{};
    // Off tune the simulated picture is noise; a tuner that was never set
    // is tuned nowhere.
    FieldLayout layout = layout_;
    if (single) {
        // Alternate fields, the one given first.
        const bool top = (layout_ == FieldLayout::TopField) == (frames_ % 2 == 0);
        layout = top ? FieldLayout::TopField : FieldLayout::BottomField;
    }
    DrawSimulatedPicture(frame, t.tuned ? carriers_ : std::vector<double>{}, t.mhz, width_, single ? height_ / 2 : height_,
                         frames_++, layout);
    status = SimulatedStatus(carriers_, t.tuned, t.mhz);
    return Next::Frame;
}

PictureFeed::PictureFeed(std::unique_ptr<FrameSource> source) : source_(std::move(source)) {}

PictureFeed::~PictureFeed() { Stop(); }

bool PictureFeed::Start(std::function<void()> arrived, std::string& why) {
    if (Running()) return true;
    if (!source_->Start(why)) return false;
    {
        const std::lock_guard lock(mutex_);
        latest_.reset();
        frames_ = 0;
        pictures_ = 0;
        lost_.clear();
    }
    if (arrived) AddWaker(std::move(arrived));
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void PictureFeed::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
    source_->Stop();
}

int PictureFeed::AddWaker(std::function<void()> waker) { return wakers_.Add(std::move(waker)); }

void PictureFeed::RemoveWaker(int id) { wakers_.Remove(id); }

void PictureFeed::Wake() { wakers_.WakeAll(); }

std::shared_ptr<PictureShot> PictureFeed::Blank(std::shared_ptr<PictureShot>& spare) {
    // The shot handed on before the latest, once every taker has let it go,
    // is filled again: its buffers have the frame's size already. No taker
    // can take a new hold of it, since it is no longer the latest.
    if (spare && spare.use_count() == 1) return std::move(spare);
    spare.reset();
    return std::make_shared<PictureShot>();
}

void PictureFeed::Run() {
    std::shared_ptr<PictureShot> spare;
    std::uint64_t number = 0, sequence = 0;
    Deinterlacer deinterlacer;
    RgbFrame frame;  // as the source laid it out, kept for its buffer
    while (!stop_) {
        std::string why;
        DecoderStatus decoder;
        FrameSource::Time captured;
        const FrameSource::Next next = source_->Wait(frame, decoder, captured, why, kWaitSlice);
        if (next == FrameSource::Next::None) continue;
        if (next == FrameSource::Next::Gone) {
            {
                const std::lock_guard lock(mutex_);
                lost_ = why.empty() ? "the picture device stopped" : why;
            }
            changed_.notify_all();
            Wake();
            return;
        }
        // Judged as the decoder gave it: a field's interpolated lines would
        // halve noise's difference from line to line.
        const PictureQuality quality = JudgePicture(frame);
        const int pictures = deinterlacer.Take(frame);
        ++number;
        std::chrono::steady_clock::time_point first;
        for (int i = 0; i < pictures && !stop_; ++i) {
            std::shared_ptr<PictureShot> shot = Blank(spare);
            const auto mode = static_cast<DeinterlaceMode>(mode_.load());
            deinterlacer.Picture(i, mode, shot->frame);
            shot->mode = mode;
            shot->quality = quality;
            shot->decoder = decoder;
            shot->captured = captured;
            shot->wss = source_->Signalled();
            shot->signalling = source_->ReadsSignalling();
            const std::size_t pixels = shot->frame.Empty() ? 0 : static_cast<std::size_t>(shot->frame.width) * shot->frame.height;
            if (screens_ > 0) {
                shot->xrgb.resize(pixels);
                const std::uint8_t* p = shot->frame.rgb.data();
                for (std::size_t k = 0; k < pixels; ++k, p += 3) {
                    shot->xrgb[k] = 0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
                }
            } else {
                shot->xrgb.clear();
            }
            // The later field of a frame was taken a field after the earlier:
            // shown as soon, it would be on the screen for less than its time
            // and the earlier for more, and movement would stutter.
            if (i > 0) {
                const auto due = first + i * source_->FieldPeriod();
                while (!stop_ && std::chrono::steady_clock::now() < due) {
                    std::this_thread::sleep_until(std::min(due, std::chrono::steady_clock::now() + kWaitSlice));
                }
            }
            shot->number = number;
            shot->field = i;
            shot->sequence = ++sequence;
            frames_ = number;
            pictures_ = sequence;
            shot->arrived = std::chrono::steady_clock::now();
            if (i == 0) first = shot->arrived;
            {
                const std::lock_guard lock(mutex_);
                std::swap(latest_, shot);
            }
            spare = std::move(shot);
            changed_.notify_all();
            Wake();
        }
    }
}

bool PictureFeed::Take(std::uint64_t after, std::uint64_t atLeast, std::chrono::milliseconds atMost, SharedShot& shot) {
    std::unique_lock lock(mutex_);
    const auto fits = [&] { return latest_ && latest_->number >= atLeast && latest_->sequence > after; };
    const auto ready = [&] { return fits() || !lost_.empty(); };
    if (atMost.count() > 0) changed_.wait_for(lock, atMost, ready);
    if (!fits()) return false;
    shot = latest_;
    return true;
}

bool PictureFeed::Latest(SharedShot& shot) { return Take(shot ? shot->sequence : 0, 0, std::chrono::milliseconds(0), shot); }

bool PictureFeed::WaitFor(std::uint64_t number, std::chrono::milliseconds atMost, SharedShot& shot) {
    return Take(shot ? shot->sequence : 0, number, atMost, shot);
}

std::string PictureFeed::Lost() const {
    const std::lock_guard lock(mutex_);
    return lost_;
}

PictureLease::PictureLease(std::shared_ptr<PictureFeed> feed, std::function<void()> arrived, bool forScreen)
    : feed_(std::move(feed)), forScreen_(forScreen), seen_(feed_->Pictures()) {
    if (forScreen_) ++feed_->screens_;
    if (arrived) waker_ = feed_->AddWaker(std::move(arrived));
}

PictureLease::~PictureLease() {
    if (waker_ >= 0) feed_->RemoveWaker(waker_);
    if (forScreen_) --feed_->screens_;
}

bool PictureLease::Taken(bool took, const SharedShot& shot) {
    if (took) seen_ = shot->sequence;
    return took;
}

bool PictureLease::Latest(SharedShot& shot) { return Taken(feed_->Take(seen_, 0, std::chrono::milliseconds(0), shot), shot); }

bool PictureLease::WaitFor(std::uint64_t number, std::chrono::milliseconds atMost, SharedShot& shot) {
    return Taken(feed_->Take(seen_, number, atMost, shot), shot);
}

}  // namespace rastel
