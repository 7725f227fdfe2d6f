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

// Runs the finishing block on every way out of the phases, an escaping error
// included, and gives the six stepping and searching buttons back.
class TuningCore::ScanFinisher {
public:
    ScanFinisher(TuningCore& core, double& f, double d) : core_(core), f_(f), d_(d) {}
    ScanFinisher(const ScanFinisher&) = delete;
    ScanFinisher& operator=(const ScanFinisher&) = delete;

    ~ScanFinisher() {
        try {
            if (!core_.ScanMustEnd()) core_.CorrectWithAfc(f_, d_);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "rastel: station search: %s\n", e.what());  // a destructor may not throw
        } catch (...) {
            std::fprintf(stderr, "rastel: station search: unknown error\n");
        }
        try {
            core_.view_.EnableStop(false);
            core_.state_.StopRequested = false;
            core_.view_.EnableStepButtons(true);
        } catch (...) {
        }
        core_.scanning_ = false;
    }

private:
    TuningCore& core_;
    double& f_;
    double d_;
};

void TuningCore::Scan(double d) {
    if (scanning_) return;  // the buttons are disabled during a search; never nest two
    view_.EnableStop(true);
    state_.StopRequested = false;
    view_.EnableStepButtons(false);
    scanning_ = true;

    const int dir = d > 0 ? +1 : -1;
    double f = state_.LastFreq;
    ScanFinisher finisher(*this, f, d);
    TuneTo(f);
    RunScanPhases(f, d, dir);
}

void TuningCore::RunScanPhases(double& f, double d, int dir) {
    // Phase 1: look for an edge of the AFC window. A stop request waits for
    // phase 2; only a closing window ends this phase early.
    for (;;) {
        f += d;
        if (!InRange(f)) return;
        if (!SitOutPause()) return;
        TuneTo(f);
        view_.ProcessPendingEvents();
        if (state_.CloseRequested) return;
        const int level = SignedAfcLevel(state_.Status);
        if (level == 0 || level == 4) break;
    }

    f += kJumpSteps * d;  // over the edge, without tuning

    // Phase 2: wait for lock.
    while (!(state_.Status & kLockFlag)) {
        f += d;
        if (!InRange(f)) return;
        if (!SitOutPause()) return;
        TuneTo(f);
        view_.ProcessPendingEvents();
        if (ScanMustEnd()) return;
    }

    // Phase 3: approach the centre of the AFC window.
    int prev = SignedAfcLevel(state_.Status);
    for (;;) {
        const int cur = SignedAfcLevel(state_.Status);
        if (cur == 2) return;
        if (dir > 0 && cur > prev && cur > 2) return;
        if (dir < 0 && cur < prev && cur < 2) return;
        f += d;
        if (!InRange(f)) return;
        if (!SitOutPause()) return;
        TuneTo(f);
        prev = cur;
        view_.ProcessPendingEvents();
        if (ScanMustEnd()) return;
    }
}

void TuningCore::CorrectWithAfc(double& f, double d) {
    // Each correction is a plain tune: it clamps at the ends of the tuner's
    // range and changes band across 170 or 450 MHz.
    // STOP does not shorten it, except in the pause after an error box;
    // a closing window ends it early.
    const double step = std::fabs(d);
    if (!SitOutPause()) return;
    ReadStatus();
    for (int i = 0; i < kMaxAfcCorrections; ++i) {
        view_.ProcessPendingEvents();
        if (state_.CloseRequested || !SitOutPause()) return;
        const int cur = SignedAfcLevel(ReadStatus());
        if (cur == 2) break;
        f += cur < 2 ? step : -step;
        if (!SitOutPause()) return;
        TuneTo(f);
        if (!SitOutPause()) return;
        ReadStatus();
        view_.ProcessPendingEvents();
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

void TuningCore::cbScanUpClick() { Scan(+state_.TuningStep); }
void TuningCore::cbScanDownClick() { Scan(-state_.TuningStep); }

void TuningCore::cbSTOPClick() {
    view_.EnableStop(false);
    state_.StopRequested = true;
}

}  // namespace rastel
