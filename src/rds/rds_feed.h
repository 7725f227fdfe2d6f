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
#include "rds/block_source.h"
#include "rds/rds_decoder.h"

namespace rastel {

// What the feed hands on after each read of blocks: made once on the feed's
// thread, then shared by every taker and never written again.
struct RdsShot {
    RdsState state;                      // what the decoder trusts after these blocks
    std::vector<v4l2_rds_data> blocks;   // the blocks this read brought, as the source gave them
    bool changed = false;                // state differs, the counts aside, from the shot before
    std::uint64_t number = 0;            // 1 for the first since the feed started
    std::uint64_t tuning = 0;            // the retunes before it: shots of one station share it
    std::chrono::steady_clock::time_point arrived;  // handed to the takers
};
using SharedRds = std::shared_ptr<const RdsShot>;

// Blocks from a source, read and decoded on a thread of the feed's own, so
// that a search on the bus never waits for RDS. Takers reach it through
// leases (below); a taker learns of a shot from its waker (called on the
// feed's thread; it should only wake the taker's own loop).
class RdsFeed {
public:
    explicit RdsFeed(std::unique_ptr<BlockSource> source);
    ~RdsFeed();
    RdsFeed(const RdsFeed&) = delete;
    RdsFeed& operator=(const RdsFeed&) = delete;

    // Starts the source here (so a missing device or chip is said at once),
    // then the thread. False with the reason.
    bool Start(std::function<void()> arrived, std::string& why);
    void Stop();
    bool Running() const { return thread_.joinable(); }
    // The tuner has moved: at once the newest shot trusts nothing (a shot
    // of its own, changed, with the next tuning), and no later shot carries
    // a block read before this call; the source and the decoder start over.
    void Retune();
    // Another taker to wake at each shot and at the loss; the id removes it.
    // Once RemoveWaker returns, the waker is not running and is never called again.
    int AddWaker(std::function<void()> waker);
    void RemoveWaker(int id);

    // The newest shot, when it is newer than shot (nothing: any).
    bool Latest(SharedRds& shot);
    // Waits at most atMost for a shot numbered at least number and newer than shot.
    bool WaitFor(std::uint64_t number, std::chrono::milliseconds atMost, SharedRds& shot);
    // Shots handed on since the feed started.
    std::uint64_t Shots() const { return shots_; }
    // Why the blocks stopped (the device vanished, the chip stopped
    // answering); empty while they come.
    std::string Lost() const;

private:
    friend class RdsLease;
    bool Take(std::uint64_t after, std::uint64_t atLeast, std::chrono::milliseconds atMost, SharedRds& shot);
    void Run();
    void Wake();
    // Hands shot on under the lock, numbered; false when a retune came since
    // its blocks were read (tuning: the retunes the thread had seen).
    bool Publish(std::shared_ptr<RdsShot> shot, std::uint64_t tuning);

    std::unique_ptr<BlockSource> source_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> shots_{0};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<const RdsShot> latest_;
    std::uint64_t tuning_ = 0;  // under mutex_
    std::string lost_;
    Wakers wakers_;
};

// One taker's hold on a feed (the radio window, a survey's station, a
// status): each lease has its own cursor, from the shot the feed had reached
// when it began, so a taker never waits for a number that belonged to
// another feed or another taker.
class RdsLease {
public:
    RdsLease(std::shared_ptr<RdsFeed> feed, std::function<void()> arrived);
    ~RdsLease();
    RdsLease(const RdsLease&) = delete;
    RdsLease& operator=(const RdsLease&) = delete;

    // The newest shot, when it is newer than the last this lease took.
    bool Latest(SharedRds& shot);
    // Waits at most atMost for a shot numbered at least number, and newer
    // than the last this lease took.
    bool WaitFor(std::uint64_t number, std::chrono::milliseconds atMost, SharedRds& shot);
    std::uint64_t Shots() const { return feed_->Shots(); }
    std::string Lost() const { return feed_->Lost(); }

private:
    bool Taken(bool took, const SharedRds& shot);

    std::shared_ptr<RdsFeed> feed_;
    int waker_ = -1;
    std::uint64_t seen_;
};

}  // namespace rastel
