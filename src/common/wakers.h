#pragma once
#include <algorithm>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace rastel {

// The takers a feed's thread wakes when it has something new. The lock is
// held while they run, so once Remove returns its waker is not running and
// is never called again: a taker that has gone is never woken.
class Wakers {
public:
    int Add(std::function<void()> waker) {
        const std::lock_guard lock(mutex_);
        wakers_.emplace_back(++next_, std::move(waker));
        return next_;
    }
    void Remove(int id) {
        const std::lock_guard lock(mutex_);
        std::erase_if(wakers_, [id](const auto& w) { return w.first == id; });
    }
    void WakeAll() {
        const std::lock_guard lock(mutex_);
        for (const auto& [id, waker] : wakers_) {
            if (waker) waker();
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<int, std::function<void()>>> wakers_;
    int next_ = 0;
};

}  // namespace rastel
