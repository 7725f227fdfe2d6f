/*
 * Turns the window's actions into tuner transfers and display updates, all through TuneTo. TuneTo
 * snaps the frequency to the type's grid, switches band, clamps it to the band, updates the
 * frequency, scroll bar and channel list, and then sends a message only when the frequency differs
 * from LastFreq. A band change retunes to the new band's low end first. Failed transfers start the
 * one-second TransferPause, which AppIdle and the search respect. LastFreq = -1 forces the next
 * tune to send.
 */
#include "tuning/tuning_core.h"

#include <cmath>

#include "common/format_freq.h"
#include "tuning/channel_table.h"

namespace rastel {

// With low 100 and high 200, x = 150 gives 0.5 * 10000 = 5000. An empty, inverted or NaN band
// gives 0, and anything at or above high gives the maximum.
int FreqGaugeValue(double x, double low, double high) {
    if (!(high > low)) return 0;
    // A quotient a hair below a whole number is rounding error: without the
    // 1e-9, position 1 of band 1 would come back as 0 and the arrow would stick.
    const double scaled = (x - low) / (high - low) * kFreqGaugeMax + 1e-9;
    if (!(scaled > 0)) return 0;
    if (scaled >= kFreqGaugeMax) return kFreqGaugeMax;
    return static_cast<int>(scaled);
}

// An exact, case-sensitive match; any other name gives nullopt.
std::optional<StepButton> StepButtonNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, StepButton> kNames[] = {
        {"down2", StepButton::Down2}, {"down", StepButton::Down}, {"up", StepButton::Up}, {"up2", StepButton::Up2}};
    for (const auto& [n, button] : kNames) {
        if (n == name) return button;
    }
    return std::nullopt;
}

namespace {

// A kernel type tunes in whole 62.5 kHz steps.
constexpr double kTypeStep = 0.0625;

// 100.03 MHz is 1600.48 steps, which rounds to 1600, or 100.0 MHz.
double OnTypeGrid(double mhz) { return std::round(mhz / kTypeStep) * kTypeStep; }

// 100 MHz gives 1600. A result outside 0..65535 becomes 0.
std::uint32_t TypeUnits(double mhz) {
    const double units = std::round(mhz / kTypeStep);
    return units >= 0 && units < 65536 ? static_cast<std::uint32_t>(units) : 0;
}

}  // namespace

// Bands 1 and 2 end one step above the type's limit, so a limit of 2720 gives a top of 2721 *
// 0.0625 = 170.0625 MHz. Band 3, or any band the parameters give no limit for, ends at the range's
// top. Each band starts where the one below ends.
std::array<BandLimits, 3> BandsForType(const TunerType& type, TvStandard standard) {
    const TunerParams& p = ParamsFor(type, standard);
    std::uint32_t low = 0, high = 0;
    TvRangeUnits(type, standard, low, high);
    std::array<BandLimits, 3> bands{};
    double bottom = low * kTypeStep;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const double top = i + 1 < bands.size() && i + 1 < p.Bands.size() ? (p.Bands[i].Limit + 1) * kTypeStep
                                                                         : high * kTypeStep;
        bands[i] = {static_cast<std::uint8_t>(i + 1), bottom, top, std::round((bottom + top) / 2)};
        bottom = top;
    }
    return bands;
}

std::array<BandButtonText, 3> BandButtonsFor(const std::array<BandLimits, 3>& bands) {
    std::array<BandButtonText, 3> buttons;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        // A band's High is one step above its limit; the top one's is the
        // range's own top, which it holds.
        const bool top = i + 1 == bands.size();
        // The top band's caption names band 2's limit, the value it lies above.
        const std::string limit = FormatFreq((top ? bands[i - 1].High : bands[i].High) - kTypeStep);
        buttons[i].Caption = (top ? "> " : "\u2264 ") + limit;
        // The lower bands' High is one step past what they tune, so one step comes off; the top
        // band's High is tuned itself.
        buttons[i].Range = FormatFreq(bands[i].Low) + "\u2013" + FormatFreq(top ? bands[i].High : bands[i].High - kTypeStep) +
                           " MHz";
    }
    return buttons;
}

// L and L' use the French list, M and N the American one, and NTSC-J the Japanese one. Every other
// standard falls through to Europe.
ChannelPlan ChannelPlanFor(TvStandard standard) {
    switch (standard) {
        case TvStandard::L:
        case TvStandard::Lprime: return ChannelPlan::France;
        case TvStandard::M:
        case TvStandard::N: return ChannelPlan::America;
        case TvStandard::NtscJ: return ChannelPlan::Japan;
        case TvStandard::BG:
        case TvStandard::DK:
        case TvStandard::I: break;
    }
    return ChannelPlan::Europe;
}

TuningCore::TuningCore(Bus& bus, TuningView& view, Dialogs& dialogs, TransferPause::Clock clock)
    : tuner_(bus, dialogs), pause_(std::move(clock)), view_(view) {}

TuneSettings TuningCore::Settings() const {
    return {state_.StepsPerMHz, state_.FastTuning, state_.PllDisabled, state_.RatioIndex, state_.Band};
}

// Band 0 matches no band, so the next SelectBand always switches and tunes. A kernel type fixes
// the step at 62.5 kHz, which is 16 steps per MHz. The module (nullptr) takes the built-in bands
// and keeps its step.
void TuningCore::UseTunerType(const TunerType* type, TvStandard standard) {
    tuner_.UseType(type, standard);
    state_.KernelType = type;
    state_.Bands = type ? BandsForType(*type, standard) : kBands;
    state_.Band = 0;
    if (type) {
        state_.TuningStep = kTypeStep;
        state_.StepsPerMHz = 16;
    }
}

void TuningCore::SetStandard(TvStandard standard) {
    if (!Typed() || standard == tuner_.Standard()) return;
    // LastFreq is -1 after a band switch without a status read, so the last sent frequency stands
    // in for it.
    const double at = state_.LastFreq >= 0 ? state_.LastFreq : tuned_;
    tuner_.SetStandard(standard);
    state_.Bands = BandsForType(*tuner_.Type(), standard);
    view_.ShowBandButtons(BandButtonsFor(state_.Bands));
    FillChannelList();
    // The same carrier with the new IF: the band chosen afresh, the message
    // sent whatever was last.
    state_.Band = 0;
    state_.LastFreq = -1;
    // A frequency outside the new range falls back to the start band's click frequency.
    TuneAcrossBands(at >= state_.Lowest() && at <= state_.Highest() ? at : state_.Bands[kStartBand - 1].ClickFreq);
}

void TuningCore::RetuneTelevision() {
    const double at = state_.LastFreq >= 0 ? state_.LastFreq : tuned_;
    state_.Band = 0;
    state_.LastFreq = -1;
    TuneAcrossBands(at >= state_.Lowest() && at <= state_.Highest() ? at : state_.Bands[kStartBand - 1].ClickFreq);
}

bool TuningCore::FindTuner() {
    state_.Band = 0;
    tuner_.DevicePort = kDefaultDevicePort;
    return tuner_.Probe().has_value();
}

void TuningCore::StartUp() {
    // The transfer pause begins before any band is tuned, so the start-up tune waits for no one,
    // but idle polling does.
    if (tuner_.SendStartupWrites()) TransferFailed();
    if (Typed()) view_.ShowBandButtons(BandButtonsFor(state_.Bands));
    PressBandButton(kStartBand);
    view_.ShowPrecision(kDefaultPrecision);
    SetPrecision(kDefaultPrecision);
    FillChannelList();
}

void TuningCore::FillChannelList() {
    BuildChannelTable(state_, Typed() ? ChannelPlanFor(tuner_.Standard()) : ChannelPlan::Europe);
    view_.ShowChannelList(ChannelListLines(state_));
    state_.ShownChannel = 0;
    view_.ShowChannel(0);
    PickChannel(0);
}

// Bands are half open, so a frequency at the top band's High, or outside all bands, changes
// nothing. SetBandRange tunes to the new band's Low.
void TuningCore::SelectBand(double f) {
    for (const BandLimits& band : state_.Bands) {
        if (band.Low <= f && f < band.High) {
            if (state_.Band != band.Band) {
                state_.Band = band.Band;
                SetBandRange(band.Low, band.High);
                view_.ShowBand(band.Band);
            }
            return;
        }
    }
}

void TuningCore::TuneAcrossBands(double mhz) {
    const BandLimits& top = state_.Bands.back();
    // A frequency at or above the top High lies in no band. Selecting the top band first lets
    // TuneTo clamp it to that High.
    if (mhz >= top.High && state_.Band != top.Band) SelectBand(top.Low);
    TuneTo(mhz);
}

void TuningCore::AssumeTuned(double bandOf, double lastFreq) {
    for (const BandLimits& band : state_.Bands) {
        // The top band also owns its own High, which no half-open test accepts.
        const bool top = &band == &state_.Bands.back() && bandOf == band.High;
        if ((band.Low <= bandOf && bandOf < band.High) || top) {
            state_.Band = band.Band;
            state_.LowFreq = band.Low;
            state_.HighFreq = band.High;
            view_.ShowBandLimits(FormatFreq(band.Low) + " MHz", FormatFreq(band.High) + " MHz");
            view_.ShowBand(band.Band);
        }
    }
    state_.LastFreq = lastFreq;
    tuned_ = lastFreq;
    if (Typed()) {
        std::optional<std::uint16_t> divider;
        // The divider is the frequency's units plus the standard's picture IF, cut to 16 bits. A
        // lastFreq of -1 gives no divider.
        if (lastFreq >= 0) divider = static_cast<std::uint16_t>(TypeUnits(lastFreq) + PictureIfUnits(tuner_.Standard()));
        tuner_.AssumeLastDivider(divider);
    }
}

void TuningCore::AssumeSettings(int precision, bool fastTuning, bool pllDisabled) {
    SetPrecision(precision);
    view_.ShowPrecision(precision);
    state_.FastTuning = fastTuning;
    state_.PllDisabled = pllDisabled;
}

void TuningCore::SetBandRange(double low, double high) {
    state_.UpdatingPosition = false;
    state_.UpdatingChannel = false;
    state_.ChannelPicked = false;
    view_.ShowBandLimits(FormatFreq(low) + " MHz", FormatFreq(high) + " MHz");
    state_.LowFreq = low;
    state_.HighFreq = high;
    // -1 makes the tune to Low always send, even if the tuner was already there.
    state_.LastFreq = -1.0;
    TuneTo(state_.LowFreq);
}

void TuningCore::TuneTo(double x) {
    if (Typed()) x = OnTypeGrid(x);  // what is shown is what the kernel's arithmetic tunes
    SelectBand(x);
    // Clamping comes after SelectBand, so it is against the band just chosen.
    if (x < state_.LowFreq) x = state_.LowFreq;
    if (x > state_.HighFreq) x = state_.HighFreq;

    view_.ShowFrequency(FormatFreq(x) + " MHz");
    const int gauge = FreqGaugeValue(x, state_.LowFreq, state_.HighFreq);
    view_.ShowFrequencyBar(gauge);

    // These flags stop the scroll bar and channel list from calling back into a tune while they
    // are being updated.
    state_.UpdatingPosition = true;
    state_.UpdatingChannel = true;
    view_.ShowScrollPosition(gauge);
    if (!state_.ChannelPicked) {
        state_.ShownChannel = MatchingChannelLine(state_, x);
        view_.ShowChannel(state_.ShownChannel);
    }
    state_.UpdatingChannel = false;
    state_.UpdatingPosition = false;

    // Exact comparison: the grid rounding above makes repeated tunes compare equal.
    if (x == state_.LastFreq) return;
    const bool writeFailed =
        Typed() ? tuner_.SendTelevision(TypeUnits(x)) : tuner_.SendProgramming(x, state_.LastFreq, Settings());
    // tuned_ is set before the status read, so the observer gets the frequency just sent.
    tuned_ = x;
    if (writeFailed) TransferFailed();
    ReadStatus();
    state_.LastFreq = x;
}

std::uint8_t TuningCore::ReadStatus() {
    const auto byte = tuner_.ReadStatusByte();
    // On failure, Status keeps its old value and the observer is not called.
    if (!byte) {
        TransferFailed();
        return 0;
    }
    state_.Status = *byte;
    if (observer_) observer_(tuned_, *byte);

    const int level = AfcLevel(*byte);
    view_.ShowAfcNeedle(level < 0 ? 6 : level + 1);  // ADC 5..7 pin the needle to the right
    // ADC 5 to 7 are readings outside the AFC window's scale: they say nothing
    // about lock or centring, so the colour keeps what the last real reading said.
    if (level >= 0) {
        const bool locked = IsLocked(*byte);
        if (!locked) {
            view_.ShowAfcColor(AfcColor::Black);
        } else {
            view_.ShowAfcColor(level == kAfcCentre ? AfcColor::Green : AfcColor::Red);
        }
    }
    return *byte;
}

std::chrono::milliseconds TuningCore::AppIdle() {
    // Back to back when the bus is fine: on a real 100 kHz bus each read takes
    // about 0.2 ms, so the needle follows the tuner at thousands of readings a
    // second while the bus has nothing else to carry.
    if (const auto wait = pause_.Remaining(); wait.count() > 0) return wait;
    // If this read failed, the pause has just begun, so close to 1000 ms comes back.
    ReadStatus();
    return pause_.Remaining();
}

void TuningCore::TransferFailed() {
    ++failedTransfers_;
    // failedInSearch_ is reset when each search starts; failedTransfers_ never is.
    ++failedInSearch_;
    pause_.Begin();
}

void TuningCore::NudgePll() {
    // A tune to the same frequency sends nothing, so the new PLL bit travels
    // in two small steps that end where the tuner was.
    TuneTo(state_.LastFreq + 0.01);
    // From 100.00 MHz the nudge goes to 100.01 and then back to 100.00.
    TuneTo(state_.LastFreq - 0.01);
}

void TuningCore::PressBandButton(int band) {
    // A band outside 1..size is ignored. A click on the current band does nothing, because
    // SelectBand switches only on change.
    if (band >= 1 && band <= static_cast<int>(state_.Bands.size())) SelectBand(state_.Bands[band - 1].ClickFreq);
}

void TuningCore::SetPrecision(int index) {
    if (Typed()) {
        // The kernel tunes television in 62.5 kHz steps, and only those.
        state_.RatioIndex = kDefaultPrecision;
        return;
    }
    // An index outside the list is still stored, but the step stays as it was. StepsPerMHz follows
    // the step: 0.0625 gives 16.
    state_.RatioIndex = index;
    if (index >= 0 && index < static_cast<int>(kTuningSteps.size())) state_.TuningStep = kTuningSteps[index];
    state_.StepsPerMHz = std::round(1.0 / state_.TuningStep);
}

void TuningCore::SetFastTuning(bool on) { state_.FastTuning = on; }

void TuningCore::SetPllDisabled(bool disabled) {
    state_.PllDisabled = disabled;
    // A kernel type's message has no PLL bit, so nothing needs sending there.
    if (!Typed()) NudgePll();
}

void TuningCore::StepMHz(double mhz) { TuneTo(state_.LastFreq + mhz); }

void TuningCore::StepOneTuningStep(int direction) {
    TuneTo(direction < 0 ? state_.LastFreq - state_.TuningStep : state_.LastFreq + state_.TuningStep);
}

void TuningCore::PressStepButton(StepButton button) {
    switch (button) {
        case StepButton::Down2: StepMHz(-2.0); break;
        case StepButton::Down: StepOneTuningStep(-1); break;
        case StepButton::Up: StepOneTuningStep(+1); break;
        case StepButton::Up2: StepMHz(+2.0); break;
    }
}

// While TuneTo moves the bar itself, the bar's own notification is ignored. Position 5000 in
// 100..200 MHz tunes 150 MHz.
void TuningCore::TuneToScrollPosition(int position) {
    if (state_.UpdatingPosition) return;
    TuneTo((state_.HighFreq - state_.LowFreq) * (position / static_cast<double>(kFreqGaugeMax)) +
           state_.LowFreq);
}

void TuningCore::PickChannel(int line) {
    if (line >= 0 && line <= state_.ChannelCount) state_.ShownChannel = line;
    state_.ChannelPicked = true;
    if (!state_.UpdatingChannel && line > 0 && line <= state_.ChannelCount) {
        TuneTo(state_.Channels[line].Freq);
    }
    state_.ChannelPicked = false;
}

// Only a flag: ScanStep, ScanMustEnd and the AFC correction check it at their next step.
void TuningCore::RequestClose() { state_.CloseRequested = true; }

}  // namespace rastel
