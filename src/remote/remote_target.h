#pragma once
#include <optional>
#include <string>
#include <vector>

#include "survey/survey.h"
#include "tuning/radio_core.h"
#include "tuning/tuning_core.h"
#include "tuning/tuning_state.h"

namespace rastel {

// What a remote client can do: the window's own controls, one call each, so
// that a command changes the display and the bus exactly as the same action in
// the window does. The station implements it, once for both faces; tests fake it.
class RemoteTarget {
public:
    enum class Outcome {
        Done,
        Rejected,        // the control does nothing now (a button disabled during a search)
        TransferFailed,  // done, but a transfer to the tuner failed on the way
        Invalid,         // no such band, entry, line or frequency
        Stopped,         // a search or survey that STOP, Ctrl-C or the closing window ended
        Failed,          // not done: an error (the face was told why), or a survey's needed picture lost
    };
    using StepButton = rastel::StepButton;

    virtual ~RemoteTarget() = default;
    virtual const TuningState& State() const = 0;

    // A frequency within the tuner's range, MHz, in whichever band has it.
    virtual Outcome TuneTo(double mhz) = 0;
    virtual Outcome PressBandButton(int band) = 0;   // 1, 2 or 3
    virtual Outcome Step(StepButton button) = 0;
    virtual Outcome ChoosePrecision(int index) = 0;  // an entry of the precision list, from 0
    virtual Outcome PickChannel(int line) = 0;       // a line of the channel list, from 1
    // Returns when the search has ended, however it ended.
    virtual Outcome Search(int direction) = 0;
    virtual void Stop() = 0;
    // A band survey, of all bands (0) or one: returns when it ends, however
    // it ended, with the stations found.
    virtual Outcome Survey(int /*band*/, std::vector<SurveyStation>& /*stations*/) { return Outcome::Rejected; }

    // FM radio, where the tuner has one: its band (nullptr: none), whether
    // it is on (the remote control's WFM mode), on or off (Invalid: no
    // radio), its frequency (nothing before its first tune), a tune within
    // its band, and its signal now (nothing when the read failed).
    virtual const RadioBand* RadioOffered() const { return nullptr; }
    virtual bool RadioOn() const { return false; }
    virtual Outcome SwitchRadio(bool on) { return on ? Outcome::Invalid : Outcome::Done; }
    virtual std::optional<double> TunedRadio() const { return std::nullopt; }
    virtual Outcome TuneRadio(double /*mhz*/) { return Outcome::Invalid; }
    virtual std::optional<RadioSignal> ReadRadioSignal() { return std::nullopt; }

    // A message box waits for the user: gets are answered, sets refused, so
    // that nothing tunes beneath it.
    virtual bool InputHeld() const { return false; }
    // More commands wait to run, back to back: the window need not poll the
    // tuner's status between them, each command reads it anyway.
    virtual void CommandsWaiting(bool /*waiting*/) {}
};

}  // namespace rastel
