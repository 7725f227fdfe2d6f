#pragma once
#include <gtest/gtest.h>

#include "fakes.h"
#include "tuning/tuning_core.h"

namespace rastel::testing {

// The core after the window's creation sequence (probe, band 2 by its button,
// precision entry 2, channel list), on a fake bus with a recording view.
class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(core.FindTuner());
        core.rbMidClick();
        core.lbRatioChange(2);
        core.FillChannelList();
    }

    const TuningState& S() const { return core.State(); }

    FakeBus bus;
    RecordingView view;
    RecordingDialogs dialogs;
    TuningCore core{bus, view, dialogs};
};

}  // namespace rastel::testing
