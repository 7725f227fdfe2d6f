#pragma once
#include "remote/remote_target.h"

namespace rastel {

class TForm1;

// A remote client's commands as the user's own actions on the window. The
// band, step, precision, channel and search commands are a click on the same
// control or a pick in the same list, so a command does nothing where the
// control would do nothing (a step button during a search); "F" is a tune of
// the core's, as the scroll bar's, since no control takes any frequency. While
// a command runs the display follows at the frame rate, as during a search.
class WindowRemote : public RemoteTarget {
public:
    explicit WindowRemote(TForm1& form) : form_(form) {}
    ~WindowRemote() override;

    const TuningState& State() const override;
    Outcome TuneTo(double mhz) override;
    Outcome ChooseBand(int band) override;
    Outcome Step(StepButton button) override;
    Outcome ChoosePrecision(int index) override;
    Outcome PickChannel(int line) override;
    Outcome Search(int direction) override;
    void Stop() override;
    Outcome Survey(int band, std::string& stationLines) override;
    bool InputHeld() const override;
    void CommandsWaiting(bool waiting) override;

private:
    template <typename F>
    Outcome Run(F&& action);

    TForm1& form_;
    bool pollerHeld_ = false;
};

}  // namespace rastel
