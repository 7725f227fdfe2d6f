#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bus/bus.h"
#include "common/dialogs.h"
#include "common/report.h"
#include "tuner/tuner.h"
#include "tuner/tuner_types.h"
#include "tuning/channel_table.h"
#include "tuning/transfer_pause.h"
#include "tuning/tuning_state.h"
#include "tuning/view.h"

namespace rastel {

// The gauge and scroll position (0..10000) that frequency x has in the band
// [low, high].
int FreqGaugeValue(double x, double low, double high);

// The bands a kernel type's limits give with this standard (its parameters
// for the standard, as the kernel chooses them): band 1 from the bottom of
// the range to the first limit, band 2 to the second, band 3 to the top. A
// band holds the frequencies the kernel tunes with its bytes: Low is one
// step (62.5 kHz) above the limit below, High one step above its own
// limit, as the FI1216's bands are half open. The range is the type's own
// where the kernel gives one (the hybrid types), else tuner-core's 44 to
// 958 MHz, cut at the top band's limit where that is lower; the click
// frequency is the band's middle, in whole MHz.
std::array<BandLimits, 3> BandsForType(const TunerType& type, TvStandard standard);

// What a kernel type's band buttons say of those bands: band 1 and 2 the
// limit each holds up to, band 3 the one it lies above, as the kernel
// compares (frequency > limit moves on); each with the band's frequencies.
std::array<BandButtonText, 3> BandButtonsFor(const std::array<BandLimits, 3>& bands);

// Which channel list a standard asks for.
ChannelPlan ChannelPlanFor(TvStandard standard);

// The four step buttons: one tuning step or 2 MHz, down or up.
enum class StepButton { Down2, Down, Up, Up2 };
// "down2", "down", "up", "up2", as the remote control and rastelctl name them.
std::optional<StepButton> StepButtonNamed(std::string_view name);

// Every tuning action: bands and settings, the tune itself, the status
// display, the channel list and the station search. The window turns each of
// its controls' events into one call of the operations below.
class TuningCore {
public:
    TuningCore(Bus& bus, TuningView& view, Dialogs& dialogs,
               TransferPause::Clock clock = std::chrono::steady_clock::now);

    const TuningState& State() const { return state_; }
    std::uint8_t DevicePort() const { return tuner_.DevicePort; }
    bool Scanning() const { return scanning_; }
    // Transfers that failed since start-up, each shown in a box.
    unsigned FailedTransfers() const { return failedTransfers_; }
    // The last search ended by STOP or the closing window, not by itself.
    bool LastSearchStopped() const { return lastSearchStopped_; }
    // Where nobody closes a box (a terminal, a remote client), a search ends
    // at its limit-th failed transfer, as failed: a tuner that stops
    // answering its reads may still take every write. 0, the window's way:
    // it goes on through them, pausing after each.
    void EndSearchesAfterFailures(unsigned limit) { failureLimit_ = limit; }
    unsigned SearchFailureLimit() const { return failureLimit_; }
    // The last search ended there.
    bool LastSearchFailed() const { return lastSearchFailed_; }
    // Called with every status byte read, and the frequency it was read at.
    using StatusObserver = std::function<void(double mhz, std::uint8_t status)>;
    void ObserveStatus(StatusObserver observer) { observer_ = std::move(observer); }
    // Where the core's own troubles go (it never prints); nothing: dropped.
    void SetReporter(Reporter reporter) {
        say_ = std::move(reporter);
        tuner_.SetReporter(say_);
    }

    // A kernel tuner type instead of the FI1216 module (nullptr: the module),
    // tuned for television with `standard`: its bands from the type's limits
    // (State().Bands), 62.5 kHz steps only, frequencies on that grid, its
    // byte order by the divider, the IF demodulator beside it, and the
    // standard's channel list. Before FindTuner; sends nothing. The fast
    // tuning and PLL switch-off bits are the FI1216's: a kernel type's
    // message has neither, and setting them changes nothing there.
    void UseTunerType(const TunerType* type, TvStandard standard);
    const TunerType* TunerTypeInUse() const { return tuner_.Type(); }
    TvStandard Standard() const { return tuner_.Standard(); }
    // Another standard for a kernel type (nothing for the module): its bands,
    // its channel list, and a tune where the tuner stood, with the new IF
    // and the demodulator set for it.
    void SetStandard(TvStandard standard);

    // Start-up, in two steps around the window's own: the probe (false when
    // no address answered), then (a kernel type's start-up bytes first)
    // band 2, the default precision and the channel list.
    bool FindTuner();
    void StartUp();

    // Switches to the band that holds f, if it is not the current one. Not
    // PressBandButton below, which is a band button's click and asks this
    // for the button's own frequency.
    void SelectBand(double f);
    void TuneTo(double x);
    // A tune to any frequency of the tuner's range, the band chosen as the
    // user's way there would: 855.25 MHz, the top of band 3, lies in no
    // band's half-open range, so from another band it goes through band 3's
    // lower limit, as the High button and then the scroll bar to its end do.
    void TuneAcrossBands(double mhz);
    // The tuner was left by an earlier program: takes the band that holds
    // bandOf as chosen, and lastFreq (-1: not known) as the frequency last
    // programmed, without a message. The next tune then sends one message,
    // in the byte order that frequency asks for.
    void AssumeTuned(double bandOf, double lastFreq);
    // Precision, fast tuning and PLL switch-off taken as set, sending nothing:
    // they travel with the next message.
    void AssumeSettings(int precision, bool fastTuning, bool pllDisabled);
    // The channel table and the list, without a tune.
    void LoadChannelTable() { FillChannelList(); }
    // The status byte, 0 when the read failed (its box shown). Beside it,
    // Tuner::ReadStatusByte is the bare read, with nothing on failure.
    std::uint8_t ReadStatus();
    // One idle poll of the status (the window's idle handler calls it).
    // Returns how long the poller should wait before the next: zero, or what
    // is left of the pause after an error box.
    std::chrono::milliseconds AppIdle();

    // What the user does.
    // 1, 2 or 3, as its radio button; not SelectBand above, which it calls.
    void PressBandButton(int band);
    void SetPrecision(int index);  // an entry of the precision list; -1: none
    void SetFastTuning(bool on);
    void SetPllDisabled(bool disabled);
    void StepMHz(double mhz);  // from the frequency last programmed
    void StepOneTuningStep(int direction);
    void PressStepButton(StepButton button);
    void TuneToScrollPosition(int position);
    void PickChannel(int line);
    void SearchUp();
    void SearchDown();
    void Stop();
    // The window is closing: a running search ends at its next step, without
    // the AFC correction.
    void RequestClose();

    // The radio shares the tuner: it reaches it through this, and when it
    // is done television is tuned again where it stood (its band chosen
    // afresh, the message sent whatever was last).
    Tuner& RadioSide() { return tuner_; }
    void RetuneTelevision();

    // The frequency of the last message sent (0: none yet); LastFreq in the
    // state follows it once the status after it is read.
    double SentMHz() const { return tuned_; }

private:
    void SetBandRange(double low, double high);
    void Scan(double d);
    bool InRange(double f) const { return state_.LowFreq < f && f < state_.HighFreq; }
    bool ScanMustEnd() const { return state_.StopRequested || state_.CloseRequested || FailuresEndScan(); }
    bool FailuresEndScan() const { return failureLimit_ != 0 && failedInSearch_ >= failureLimit_; }
    void FillChannelList();
    void NudgePll();
    bool ScanStep(double& f, double d, bool stopCounts);
    void RunScanPhases(double& f, double d);
    void CorrectWithAfc(double& f, double d);
    void EndScan() noexcept;
    void Say(const std::string& text) noexcept;
    bool SitOutPause();
    void TransferFailed();
    TuneSettings Settings() const;
    bool Typed() const { return tuner_.Type() != nullptr; }

    TuningState state_;
    Tuner tuner_;
    TransferPause pause_;
    TuningView& view_;
    bool scanning_ = false;
    bool lastSearchStopped_ = false;
    unsigned failedTransfers_ = 0;
    unsigned failedInSearch_ = 0;  // since the search began
    unsigned failureLimit_ = 0;
    bool lastSearchFailed_ = false;
    double tuned_ = 0;  // the frequency of the last message sent
    StatusObserver observer_;
    Reporter say_;
};

}  // namespace rastel
