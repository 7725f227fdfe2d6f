/*
 * Reads a block source on a thread of the feed's own, decodes each read with an RdsDecoder and
 * hands it on as a numbered, never-written shot under mutex_. Start clears what was handed on,
 * starts the source and then the thread; Stop joins the thread before it stops the source. Retune
 * counts a tuning and hands on an empty shot at once. The thread sees the new count, resets its
 * decoder and the source, and Publish refuses any shot whose blocks were read under the old count.
 * Takers wait on changed_ through Take, each lease with a cursor of its own, and wakers run after
 * each shot and at the loss.
 */
#include "rds/rds_feed.h"

#include <algorithm>

namespace rastel {

namespace {
// How long the feed's thread waits at a time, and so how soon it stops.
constexpr std::chrono::milliseconds kWaitSlice{50};
}  // namespace

RdsFeed::RdsFeed(std::unique_ptr<BlockSource> source) : source_(std::move(source)) {}

RdsFeed::~RdsFeed() { Stop(); }

bool RdsFeed::Start(std::function<void()> arrived, std::string& why) {
    if (Running()) return true;
    if (!source_->Start(why)) return false;
    {
        const std::lock_guard lock(mutex_);
        latest_.reset();
        shots_ = 0;
        tuning_ = 0;
        lost_.clear();
    }
    if (arrived) AddWaker(std::move(arrived));
    stop_ = false;
    // Cleared before the thread exists, so a flag left by an earlier Stop does not end the new
    // loop at once.
    thread_ = std::thread([this] { Run(); });
    return true;
}

void RdsFeed::Stop() {
    // The join comes first, so the source is never stopped while the thread may still be inside
    // its Wait.
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
    source_->Stop();
}

void RdsFeed::Retune() {
    {
        const std::lock_guard lock(mutex_);
        ++tuning_;
        auto shot = std::make_shared<RdsShot>();
        // Unchanged only when the newest shot already trusted nothing: two retunes with no shot
        // between them give a second shot that is not changed.
        shot->changed = !latest_ || !SameTrust(latest_->state, RdsState{});
        // The number and shots_ advance together under the lock, so the numbers run without gaps,
        // which Take's comparisons rely on.
        shot->number = shots_ + 1;
        shot->tuning = tuning_;
        shot->arrived = std::chrono::steady_clock::now();
        latest_ = std::move(shot);
        shots_ = shots_ + 1;
    }
    changed_.notify_all();
    Wake();
}

int RdsFeed::AddWaker(std::function<void()> waker) { return wakers_.Add(std::move(waker)); }

void RdsFeed::RemoveWaker(int id) { wakers_.Remove(id); }

void RdsFeed::Wake() { wakers_.WakeAll(); }

bool RdsFeed::Publish(std::shared_ptr<RdsShot> shot, std::uint64_t tuning) {
    const std::lock_guard lock(mutex_);
    // A tuning behind tuning_ means Retune came after the thread last looked; the shot is dropped
    // and takes no number.
    if (tuning != tuning_) return false;
    shot->number = shots_ + 1;
    shot->tuning = tuning;
    shot->arrived = std::chrono::steady_clock::now();
    latest_ = std::move(shot);
    shots_ = shots_ + 1;
    return true;
}

void RdsFeed::Run() {
    RdsDecoder decoder;
    RdsState handedOn;  // the state of the last shot this thread handed on
    std::uint64_t tuning;
    {
        const std::lock_guard lock(mutex_);
        tuning = tuning_;
    }
    while (!stop_) {
        bool retuned = false;
        {
            const std::lock_guard lock(mutex_);
            // Checked before each Wait, so a retune resets the decoder and the source before any
            // further block is read.
            retuned = tuning_ != tuning;
            tuning = tuning_;
        }
        if (retuned) {
            // Retune's own shot trusts nothing: so does this thread now.
            handedOn = {};
            decoder.Reset();
            source_->Restart();
        }
        std::vector<v4l2_rds_data> blocks;
        std::string why;
        const BlockSource::Next next = source_->Wait(blocks, why, kWaitSlice);
        // The slice passed with nothing read; looping back looks at stop_ and the tuning again.
        if (next == BlockSource::Next::None) continue;
        if (next == BlockSource::Next::Gone) {
            {
                const std::lock_guard lock(mutex_);
                // An empty reason is replaced, so lost_ is never empty after a loss, and Take's
                // waits end on it.
                lost_ = why.empty() ? "the RDS blocks stopped" : why;
            }
            changed_.notify_all();
            Wake();
            return;
        }
        auto shot = std::make_shared<RdsShot>();
        for (const v4l2_rds_data& block : blocks) decoder.Add(block);
        shot->state = decoder.State();
        // Compared with the last shot handed on, not with Add's results, so a change made and
        // undone within one read does not count.
        shot->changed = !SameTrust(handedOn, shot->state);
        shot->blocks = std::move(blocks);
        const RdsState state = shot->state;
        // Blocks read before a retune that came meanwhile belong to the last
        // station: they are never handed on.
        if (!Publish(std::move(shot), tuning)) continue;
        // Moves only once the shot is handed on, so a dropped shot's state is never taken as the
        // baseline.
        handedOn = state;
        changed_.notify_all();
        Wake();
    }
}

bool RdsFeed::Take(std::uint64_t after, std::uint64_t atLeast, std::chrono::milliseconds atMost, SharedRds& shot) {
    // With after 5 and atLeast 3 it wants shot 6; with after 2 and atLeast 9 it wants 9.
    const std::uint64_t number = std::max(atLeast, after + 1);
    std::unique_lock lock(mutex_);
    const auto ready = [&] { return (latest_ && latest_->number >= number) || !lost_.empty(); };
    // A zero atMost only looks; a loss ends the wait early, but the result still depends on the
    // newest shot alone.
    if (atMost.count() > 0) changed_.wait_for(lock, atMost, ready);
    if (!latest_ || latest_->number < number) return false;
    shot = latest_;
    return true;
}

bool RdsFeed::Latest(SharedRds& shot) { return Take(shot ? shot->number : 0, 0, std::chrono::milliseconds(0), shot); }

bool RdsFeed::WaitFor(std::uint64_t number, std::chrono::milliseconds atMost, SharedRds& shot) {
    return Take(shot ? shot->number : 0, number, atMost, shot);
}

std::string RdsFeed::Lost() const {
    const std::lock_guard lock(mutex_);
    return lost_;
}

RdsLease::RdsLease(std::shared_ptr<RdsFeed> feed, std::function<void()> arrived)
    : feed_(std::move(feed)), seen_(feed_->Shots()) {
    if (arrived) waker_ = feed_->AddWaker(std::move(arrived));
}

RdsLease::~RdsLease() {
    if (waker_ >= 0) feed_->RemoveWaker(waker_);
}

bool RdsLease::Taken(bool took, const SharedRds& shot) {
    // A failed take leaves the cursor where it was.
    if (took) seen_ = shot->number;
    return took;
}

bool RdsLease::Latest(SharedRds& shot) { return Taken(feed_->Take(seen_, 0, std::chrono::milliseconds(0), shot), shot); }

bool RdsLease::WaitFor(std::uint64_t number, std::chrono::milliseconds atMost, SharedRds& shot) {
    return Taken(feed_->Take(seen_, number, atMost, shot), shot);
}

}  // namespace rastel
