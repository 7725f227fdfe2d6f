#pragma once
#include <gtest/gtest.h>

#include "fakes.h"
#include "tuning/tuning_core.h"

namespace rastel::testing {

// The core after the window's creation sequence (probe, band 2 by its button,
// precision entry 2, channel list), on a fake bus with a recording view and a
// clock that moves only when the view waits for input.
class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        view.clock = &clock;
        ASSERT_TRUE(core.FindTuner());
        core.StartUp();
    }

    const TuningState& S() const { return core.State(); }

    FakeBus bus;
    FakeClock clock;
    RecordingView view;
    RecordingDialogs dialogs;
    TuningCore core{bus, view, dialogs, clock.Source()};
};

}  // namespace rastel::testing
