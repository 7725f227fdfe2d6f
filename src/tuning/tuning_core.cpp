#include "tuning/tuning_core.h"

#include <cmath>

#include "common/format_freq.h"
#include "tuning/channel_table.h"

namespace rastel {

int FreqGaugeValue(double x, double low, double high) {
    if (!(high > low)) return 0;
    // A quotient a hair below a whole number is rounding error: without the
    // 1e-9, position 1 of band 1 would come back as 0 and the arrow would stick.
    const double scaled = (x - low) / (high - low) * kFreqGaugeMax + 1e-9;
    if (!(scaled > 0)) return 0;
    if (scaled >= kFreqGaugeMax) return kFreqGaugeMax;
    return static_cast<int>(scaled);
}

TuningCore::TuningCore(Bus& bus, TuningView& view, Dialogs& dialogs, TransferPause::Clock clock)
    : tuner_(bus, dialogs), pause_(std::move(clock)), view_(view) {}

TuneSettings TuningCore::Settings() const {
    return {state_.StepsPerMHz, state_.FastTuning, state_.PllDisabled, state_.RatioIndex, state_.Band};
}

bool TuningCore::FindTuner() {
    state_.Band = 0;
    tuner_.DevicePort = kDefaultDevicePort;
    return tuner_.Probe().has_value();
}

void TuningCore::FillChannelList() {
    BuildChannelTable(state_);
    view_.SetChannelList(ChannelListLines(state_));
    view_.SelectChannel(0);
    lbChannelChange(0);
}

void TuningCore::SelectBand(double f) {
    for (const BandLimits& band : kBands) {
        if (band.Low <= f && f < band.High) {
            if (state_.Band != band.Band) {
                state_.Band = band.Band;
                SetBandRange(band.Low, band.High);
                view_.CheckBandButton(band.Band);
            }
            return;
        }
    }
}

void TuningCore::SetBandRange(double low, double high) {
    state_.UpdatingPosition = false;
    state_.UpdatingChannel = false;
    state_.ChannelPicked = false;
    view_.SetBandLimitCaptions(FormatFreq(low) + " MHz", FormatFreq(high) + " MHz");
    state_.LowFreq = low;
    state_.HighFreq = high;
    state_.LastFreq = -1.0;
    TuneTo(state_.LowFreq);
}

void TuningCore::TuneTo(double x) {
    SelectBand(x);
    if (x < state_.LowFreq) x = state_.LowFreq;
    if (x > state_.HighFreq) x = state_.HighFreq;

    view_.SetCurFreqCaption(FormatFreq(x) + " MHz");
    const int gauge = FreqGaugeValue(x, state_.LowFreq, state_.HighFreq);
    view_.SetFreqGauge(gauge);

    state_.UpdatingPosition = true;
    state_.UpdatingChannel = true;
    view_.SetScrollPosition(gauge);
    if (!state_.ChannelPicked) view_.SelectChannel(MatchingChannelLine(state_, x));
    state_.UpdatingChannel = false;
    state_.UpdatingPosition = false;

    if (x == state_.LastFreq) return;
    if (tuner_.SendProgramming(x, state_.LastFreq, Settings())) pause_.Begin();
    ReadStatus();
    state_.LastFreq = x;
}

std::uint8_t TuningCore::ReadStatus() {
    const auto byte = tuner_.ReadStatusByte();
    if (!byte) {
        pause_.Begin();
        return 0;
    }
    state_.Status = *byte;

    const bool locked = (*byte & kLockFlag) != 0;
    const std::uint8_t level = static_cast<std::uint8_t>(4 - (*byte & kAdcMask));  // ADC 5..7 give 255..253
    view_.SetAfcNeedle(level + 1 > 6 ? 6 : level + 1);
    if (level == 2) {
        view_.SetAfcColor(locked ? AfcColor::Green : AfcColor::Black);
    } else if (level <= 4) {
        view_.SetAfcColor(locked ? AfcColor::Red : AfcColor::Black);
    }
    return *byte;
}

void TuningCore::NudgePll() {
    // A tune to the same frequency sends nothing, so the new PLL bit travels
    // in two small steps that end where the tuner was.
    TuneTo(state_.LastFreq + 0.01);
    TuneTo(state_.LastFreq - 0.01);
}

void TuningCore::rbLowClick() { SelectBand(kBands[0].ClickFreq); }
void TuningCore::rbMidClick() { SelectBand(kBands[1].ClickFreq); }
void TuningCore::rbHighClick() { SelectBand(kBands[2].ClickFreq); }

void TuningCore::lbRatioChange(int index) {
    state_.RatioIndex = index;
    if (index >= 0 && index < static_cast<int>(kPrecisions.size())) {
        state_.TuningStep = kPrecisions[index].TuningStep;
    }
    state_.StepsPerMHz = std::round(1.0 / state_.TuningStep);
}

void TuningCore::cbxFastClick(bool checked) { state_.FastTuning = checked; }

void TuningCore::cbxPLLdisableClick(bool checked) {
    state_.PllDisabled = checked;
    NudgePll();
}

void TuningCore::cbRevClick() { TuneTo(state_.LastFreq - 2.0); }
void TuningCore::cbRev0Click() { TuneTo(state_.LastFreq - state_.TuningStep); }
void TuningCore::cbFwd0Click() { TuneTo(state_.LastFreq + state_.TuningStep); }
void TuningCore::cbFwdClick() { TuneTo(state_.LastFreq + 2.0); }

void TuningCore::sbFreqChange(int position) {
    if (state_.UpdatingPosition) return;
    TuneTo((state_.HighFreq - state_.LowFreq) * (position / static_cast<double>(kFreqGaugeMax)) +
           state_.LowFreq);
}

void TuningCore::lbChannelChange(int line) {
    state_.ChannelPicked = true;
    if (!state_.UpdatingChannel && line > 0 && line <= state_.ChannelCount) {
        TuneTo(state_.Channels[line].Freq);
    }
    state_.ChannelPicked = false;
}

std::chrono::milliseconds TuningCore::AppIdle() {
    if (const auto wait = pause_.Remaining(); wait.count() > 0) return wait;
    ReadStatus();
    return pause_.Remaining();
}

void TuningCore::RequestClose() { state_.CloseRequested = true; }

}  // namespace rastel
