// The station search: step through the band until the AFC window's edge shows
// a transmitter, wait for lock, approach the window's centre, then correct.

#include <cmath>
#include <cstdio>
#include <exception>

#include "tuning/tuning_core.h"

namespace rastel {

namespace {
constexpr int kMaxAfcCorrections = 40;
constexpr int kJumpSteps = 4;
}  // namespace

void TuningCore::Scan(double d) {
    if (scanning_) return;  // the buttons are disabled during a search; never nest two
    view_.EnableStop(true);
    state_.StopRequested = false;
    view_.EnableStepping(false);
    scanning_ = true;
    lastSearchStopped_ = true;  // until it ends by itself
    lastSearchFailed_ = false;
    failedInSearch_ = 0;  // what failed before the search is not the search's

    // STOP off, the request cleared and the buttons back on every way out,
    // an escaping error included.
    struct Restore {
        TuningCore& core;
        ~Restore() { core.EndScan(); }
    } restore{*this};

    double f = state_.LastFreq;
    TuneTo(f);
    RunScanPhases(f, d);
    if (!ScanMustEnd()) CorrectWithAfc(f, d);
    lastSearchFailed_ = FailuresEndScan();
    lastSearchStopped_ = !lastSearchFailed_ && ScanMustEnd();
}

// One step of phases 1 to 3: the next frequency unless it leaves the band,
// the pause after an error box, the tune, then the window's pending events.
// False when the search ends here; a stop request counts only where the
// phase says so, a closing window always.
bool TuningCore::ScanStep(double& f, double d, bool stopCounts) {
    f += d;
    if (!InRange(f)) return false;
    if (!SitOutPause()) return false;
    TuneTo(f);
    view_.LetEventsRun();
    return !(state_.CloseRequested || FailuresEndScan() || (stopCounts && state_.StopRequested));
}

void TuningCore::RunScanPhases(double& f, double d) {
    // Phase 1: look for an edge of the AFC window. A stop request waits for
    // phase 2.
    do {
        if (!ScanStep(f, d, false)) return;
    } while (AfcLevel(state_.Status) != 0 && AfcLevel(state_.Status) != 4);

    f += kJumpSteps * d;  // over the edge, without tuning

    // Phase 2: wait for lock.
    while (!IsLocked(state_.Status)) {
        if (!ScanStep(f, d, true)) return;
    }

    // Phase 3: approach the centre of the AFC window.
    const bool upward = d > 0;
    int prev = AfcLevel(state_.Status);
    for (;;) {
        const int cur = AfcLevel(state_.Status);
        if (cur == kAfcCentre) return;
        if (upward && cur > prev && cur > kAfcCentre) return;
        if (!upward && cur < prev && cur < kAfcCentre) return;
        prev = cur;
        if (!ScanStep(f, d, true)) return;
    }
}

// The last phase: settle on the carrier by the AFC reading. Each correction
// is a plain tune, with no range test: it clamps at the ends of the tuner's
// range and changes band across 170 or 450 MHz. STOP does not shorten it,
// except in the pause after an error box; a closing window ends it.
void TuningCore::CorrectWithAfc(double& f, double d) {
    const double step = std::fabs(d);
    if (!SitOutPause()) return;
    ReadStatus();
    for (int i = 0; i < kMaxAfcCorrections; ++i) {
        view_.LetEventsRun();
        if (state_.CloseRequested || !SitOutPause()) return;
        const int cur = AfcLevel(ReadStatus());
        if (cur == kAfcCentre) break;
        f += cur < kAfcCentre ? step : -step;
        if (!SitOutPause()) return;
        TuneTo(f);
        if (!SitOutPause()) return;
        ReadStatus();
        view_.LetEventsRun();
    }
}

void TuningCore::Say(const std::string& text) noexcept {
    try {
        if (say_) say_(Severity::Error, text);
    } catch (...) {
        // nowhere left to say it
    }
}

void TuningCore::EndScan() noexcept {
    scanning_ = false;
    state_.StopRequested = false;
    try {
        view_.EnableStop(false);
        view_.EnableStepping(true);
    } catch (const std::exception& e) {
        Say(std::string("cannot give the search buttons back: ") + e.what());
    } catch (...) {
        Say("cannot give the search buttons back");
    }
}

bool TuningCore::SitOutPause() {
    auto wait = pause_.Remaining();
    if (wait.count() == 0) return true;
    // Here STOP counts in every phase: with a tuner that has stopped answering
    // the phase would otherwise never end, one box a second.
    for (; wait.count() > 0 && !ScanMustEnd(); wait = pause_.Remaining()) view_.WaitForEvents(wait);
    return !ScanMustEnd();
}

void TuningCore::SearchUp() { Scan(+state_.TuningStep); }
void TuningCore::SearchDown() { Scan(-state_.TuningStep); }

void TuningCore::Stop() {
    view_.EnableStop(false);
    state_.StopRequested = true;
}

}  // namespace rastel
