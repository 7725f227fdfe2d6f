#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "sim/station_model.h"
#include "core_fixture.h"
#include "tuning/tuning_core.h"

namespace rastel {
namespace {

using testing::FakeBus;
using testing::RecordingDialogs;
using testing::RecordingView;

constexpr std::uint8_t kNoStationLevel3 = 0x01;  // ADC 1: level 3, no lock
constexpr std::uint8_t kNoStationLevel1 = 0x03;  // ADC 3: level 1, no lock
constexpr std::uint8_t kCentredLocked = 0x42;

class SearchTest : public testing::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        bus.Clear();
    }

    // Status from the simulator's model of transmitters at these carriers.
    void Transmitters(std::vector<double> carriers) {
        model.Carriers = std::move(carriers);
        bus.status = [this](double tuned) { return model.StatusByte(tuned, true, false); };
    }

    // Stop, close or fail when the search processes events for the nth time.
    void AtEventProcessing(int n, std::function<void()> action) {
        view.onProcessEvents = [this, n, action] {
            if (view.processCalls == n) action();
        };
    }

    std::size_t Tunes() const { return bus.Messages().size(); }

    void ExpectButtonsBack() {
        EXPECT_FALSE(view.stopEnabled);
        EXPECT_TRUE(view.stepButtonsEnabled);
        EXPECT_FALSE(S().StopRequested);
        EXPECT_FALSE(core.Scanning());
    }

    sim::StationModel model;
};

TEST_F(SearchTest, SettlesOnTheCarrierFromEitherSide) {
    struct Case {
        const char* name;
        double start, carrier;
        int precision;
        void (TuningCore::*scan)();
    } cases[] = {
        {"up at 62.5 kHz", 170, 175.25, 2, &TuningCore::SearchUp},
        {"down at 62.5 kHz", 200, 189.25, 2, &TuningCore::SearchDown},
        {"up at 50 kHz", 170, 175.25, 0, &TuningCore::SearchUp},
        {"down at 31.25 kHz", 200, 189.25, 1, &TuningCore::SearchDown},
        {"up from one station to the next", 175.25, 189.25, 2, &TuningCore::SearchUp},
        {"down from one station to the next", 189.25, 175.25, 2, &TuningCore::SearchDown},
    };
    for (const Case& c : cases) {
        Transmitters({175.25, 189.25, 471.25});
        core.SetPrecision(c.precision);
        core.TuneTo(c.start);
        (core.*c.scan)();
        EXPECT_LE(std::fabs(S().LastFreq - c.carrier), S().TuningStep) << c.name << ": " << S().LastFreq;
        EXPECT_EQ(view.color, AfcColor::Green) << c.name;
        ExpectButtonsBack();
    }
}

TEST_F(SearchTest, DownFromTheLowerLimitOnlyCorrects) {
    bus.status = [](double) { return kCentredLocked; };
    core.SearchDown();
    EXPECT_EQ(Tunes(), 0u);
    ASSERT_EQ(bus.transfers.size(), 2u);  // the correction's two status reads
    EXPECT_EQ(S().LastFreq, 170);
    ExpectButtonsBack();
}

TEST_F(SearchTest, NoTransmitterWalksToTheLimitThenMakesFortyCorrections) {
    bus.status = [](double) { return kNoStationLevel3; };
    core.SearchUp();
    // 170.0625 .. 449.9375, then 40 corrections down, the first of which asks
    // for 449.9375 again and so sends nothing.
    EXPECT_EQ(Tunes(), 4479u + 39u);
    EXPECT_EQ(S().LastFreq, 450 - 40 * 0.0625);
    EXPECT_EQ(S().Band, 2);
    ExpectButtonsBack();
}

TEST_F(SearchTest, UpwardCorrectionFromTheTopOfBand2LandsInBand3) {
    bus.status = [](double) { return kNoStationLevel1; };
    core.TuneTo(449);
    bus.Clear();
    core.SearchUp();
    const auto m = bus.Messages();
    // 449.0625 .. 449.9375 in phase 1, then the first correction changes band.
    ASSERT_GE(m.size(), 17u);
    EXPECT_EQ(m[15], (std::vector<std::uint8_t>{0x1E, 0x8E, 0x8E, 0x03}));  // 450, band 3
    EXPECT_EQ(S().Band, 3);
    EXPECT_EQ(S().LastFreq, 450 + 40 * 0.0625);
    ExpectButtonsBack();
}

TEST_F(SearchTest, StopInPhase1TakesEffectAfterOneMoreStep) {
    Transmitters({180.25});
    AtEventProcessing(2, [this] { core.Stop(); });
    core.SearchUp();
    // Phase 1 runs on to the window's edge, jumps 4 steps, makes one step in
    // phase 2 and stops there, without correction. At 62.5 kHz the tuner sits
    // 25 kHz below the frequency asked for, so the edge (1 MHz below the
    // carrier) shows first at 179.3125.
    EXPECT_EQ(S().LastFreq, 179.3125 + 5 * 0.0625);
    EXPECT_EQ(bus.transfers.back().readCount, 1);
    EXPECT_EQ(bus.Messages().size(), static_cast<std::size_t>((179.3125 - 170) / 0.0625) + 1);
    ExpectButtonsBack();
}

TEST_F(SearchTest, StopInPhase3EndsAfterTheCurrentStep) {
    Transmitters({180.25});
    // Phase 1 takes 149 steps to the edge at 179.3125, phase 2 four to
    // 179.8125 (locked); stop at the first step of phase 3.
    int tunesAtStop = 0;
    view.onProcessEvents = [&] {
        if (S().LastFreq == 179.8125 + 0.0625) {
            core.Stop();
            tunesAtStop = static_cast<int>(Tunes());
        }
    };
    core.SearchUp();
    EXPECT_GT(tunesAtStop, 0);
    EXPECT_EQ(static_cast<int>(Tunes()), tunesAtStop);
    EXPECT_EQ(S().LastFreq, 179.875);
    ExpectButtonsBack();
}

TEST_F(SearchTest, StopDuringTheCorrectionDoesNotShortenIt) {
    bus.status = [](double) { return kNoStationLevel3; };
    core.TuneTo(449.5);
    bus.Clear();
    const int phase1Steps = 7;  // 449.5625 .. 449.9375
    AtEventProcessing(phase1Steps + 3, [this] { core.Stop(); });
    core.SearchUp();
    EXPECT_EQ(Tunes(), static_cast<std::size_t>(phase1Steps + 39));  // the first correction repeats 449.9375
    ExpectButtonsBack();
}

TEST_F(SearchTest, ClosingTheWindowEndsTheSearchWithoutCorrection) {
    bus.status = [](double) { return kNoStationLevel3; };
    AtEventProcessing(10, [this] { core.RequestClose(); });
    core.SearchUp();
    EXPECT_EQ(Tunes(), 10u);
    EXPECT_EQ(S().LastFreq, 170 + 10 * 0.0625);
    ExpectButtonsBack();
}

TEST_F(SearchTest, ClosingTheWindowEndsTheCorrection) {
    bus.status = [](double) { return kNoStationLevel3; };
    core.TuneTo(449.5);
    bus.Clear();
    view.processCalls = 0;
    AtEventProcessing(7 + 5, [this] { core.RequestClose(); });
    core.SearchUp();
    EXPECT_LT(Tunes(), 7u + 40u);
    ExpectButtonsBack();
}

TEST_F(SearchTest, ButtonsComeBackWhenAnErrorEscapes) {
    bus.status = [](double) { return kNoStationLevel3; };
    AtEventProcessing(5, [] { throw std::runtime_error("window gone"); });
    EXPECT_THROW(core.SearchUp(), std::runtime_error);
    ExpectButtonsBack();
}

// A tuner that stops answering during a search: every read fails.
class DeadTunerSearchTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        bus.status = [](double) { return kNoStationLevel3; };
        bus.fails = [this](const testing::Transfer& t) { return t.readCount > 0 && readsFail; };
        readsFail = true;
    }
    std::size_t Transfers() const { return bus.transfers.size(); }

    // The user acts at the fourth wait, late in the first box's pause. Phase
    // 1 still runs then: the last status read showed no transmitter.
    void ActInThePause(void (TuningCore::*action)()) {
        view.onWait = [this, action](std::chrono::milliseconds) {
            clock.now += std::chrono::milliseconds(300);
            if (view.waits.size() == 4) (core.*action)();
        };
        core.SearchUp();
        EXPECT_EQ(view.waits.size(), 4u) << "ended in the pause";
        EXPECT_EQ(Transfers(), 2u) << "one step: a message and a failed read";
        EXPECT_EQ(dialogs.boxes.size(), 1u);
        ExpectButtonsBack();
    }

    bool readsFail = false;
};

TEST_F(DeadTunerSearchTest, AfterEachBoxNothingIsSentUntilThePauseHasPassed) {
    // Each wait moves the clock by 400 ms: the pause takes three waits.
    std::vector<std::size_t> transfersAtWait;
    view.onWait = [&](std::chrono::milliseconds) {
        transfersAtWait.push_back(Transfers());
        clock.now += std::chrono::milliseconds(400);
        if (view.waits.size() == 9) readsFail = false;  // the tuner answers again
    };
    core.SearchUp();
    ASSERT_GE(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[0].text, "error reading 1 byte from port 0xC1");
    ASSERT_GE(view.waits.size(), 9u);
    EXPECT_EQ(view.waits[0], std::chrono::milliseconds(1000));
    EXPECT_EQ(view.waits[1], std::chrono::milliseconds(600));
    EXPECT_EQ(view.waits[2], std::chrono::milliseconds(200));
    for (std::size_t i = 0; i + 1 < 9; ++i) {
        if (i % 3 != 2) {
            EXPECT_EQ(transfersAtWait[i + 1], transfersAtWait[i]) << "no transfer inside the pause";
        }
    }
    EXPECT_GT(transfersAtWait[3], transfersAtWait[2]) << "the next step once the pause is over";
    EXPECT_EQ(dialogs.boxes.size(), 3u) << "one box a step, and none once the tuner answers";
    ExpectButtonsBack();
}

TEST_F(DeadTunerSearchTest, StopInThePauseEndsTheSearch) {
    ActInThePause(&TuningCore::Stop);
    EXPECT_FALSE(S().CloseRequested);
}

TEST_F(DeadTunerSearchTest, ClosingInThePauseEndsTheSearchAndTheProgram) {
    ActInThePause(&TuningCore::RequestClose);
    EXPECT_TRUE(S().CloseRequested);
}

TEST_F(DeadTunerSearchTest, IdlePollWaitsOutThePauseToo) {
    readsFail = true;
    EXPECT_EQ(core.AppIdle(), std::chrono::milliseconds(1000));
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    const std::size_t after = Transfers();
    clock.now += std::chrono::milliseconds(999);
    EXPECT_EQ(core.AppIdle(), std::chrono::milliseconds(1));
    EXPECT_EQ(Transfers(), after) << "no poll in the pause";
    core.StepOneTuningStep(+1);  // the user's own action transfers at once
    EXPECT_EQ(Transfers(), after + 2);
    clock.now += std::chrono::milliseconds(1000);
    readsFail = false;
    EXPECT_EQ(core.AppIdle(), std::chrono::milliseconds(0));
    EXPECT_EQ(Transfers(), after + 3);
}

TEST_F(SearchTest, StopButtonIsTheOnlyOneEnabledWhileSearching) {
    bool checked = false;
    bus.status = [](double) { return kNoStationLevel3; };
    AtEventProcessing(1, [&] {
        EXPECT_TRUE(view.stopEnabled);
        EXPECT_FALSE(view.stepButtonsEnabled);
        core.Stop();
        EXPECT_FALSE(view.stopEnabled);
        checked = true;
    });
    core.SearchUp();
    EXPECT_TRUE(checked);
    ExpectButtonsBack();
}

}  // namespace
}  // namespace rastel
