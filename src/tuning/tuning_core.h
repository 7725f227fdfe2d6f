#pragma once
#include <cstdint>

#include "bus/bus.h"
#include "common/dialogs.h"
#include "tuner/tuner.h"
#include "tuning/transfer_pause.h"
#include "tuning/tuning_state.h"
#include "tuning/view.h"

namespace rastel {

// The gauge and scroll position (0..10000) that frequency x has in the band
// [low, high].
int FreqGaugeValue(double x, double low, double high);

// The AFC level of a status byte as the search reads it: 4 - ADC, signed.
inline int SignedAfcLevel(std::uint8_t status) { return 4 - (status & kAdcMask); }

// Every tuning action of the window: bands, settings, the tune itself, the
// status display, the channel list and the station search. Each of the
// window's handlers calls exactly one of the methods below.
class TuningCore {
public:
    TuningCore(Bus& bus, TuningView& view, Dialogs& dialogs,
               TransferPause::Clock clock = std::chrono::steady_clock::now);

    TuningState& State() { return state_; }
    const TuningState& State() const { return state_; }
    Tuner& TunerProtocol() { return tuner_; }

    // Start-up: Band 0, DevicePort 0xC0, then the probe. False when no
    // address answered.
    bool FindTuner();
    // Builds the channel table, fills the list and applies its empty line.
    void FillChannelList();

    void SelectBand(double f);
    void SetBandRange(double low, double high);
    void TuneTo(double x);
    std::uint8_t ReadStatus();
    void NudgePll();

    void rbLowClick();
    void rbMidClick();
    void rbHighClick();
    void lbRatioChange(int index);
    void cbxFastClick(bool checked);
    void cbxPLLdisableClick(bool checked);
    void cbRevClick();
    void cbRev0Click();
    void cbFwd0Click();
    void cbFwdClick();
    void sbFreqChange(int position);
    void lbChannelChange(int line);
    // One idle poll of the status. Returns how long the poller should wait
    // before the next: zero, or what is left of the pause after an error box.
    std::chrono::milliseconds AppIdle();

    void Scan(double d);
    void cbScanUpClick();
    void cbScanDownClick();
    void cbSTOPClick();
    bool Scanning() const { return scanning_; }

    // The window is closing: a running search ends at its next step, without
    // the AFC correction.
    void RequestClose();

private:
    class ScanFinisher;
    bool InRange(double f) const { return state_.LowFreq < f && f < state_.HighFreq; }
    bool ScanMustEnd() const { return state_.StopRequested || state_.CloseRequested; }
    void RunScanPhases(double& f, double d, int dir);
    void CorrectWithAfc(double& f, double d);
    // Lets the window take input until the pause after an error box is over.
    // False when the search must end instead: STOP, or the window is closing.
    bool SitOutPause();
    TuneSettings Settings() const;

    TuningState state_;
    Tuner tuner_;
    TransferPause pause_;
    TuningView& view_;
    bool scanning_ = false;
};

}  // namespace rastel
