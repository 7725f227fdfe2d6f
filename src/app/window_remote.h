#pragma once
#include "remote/remote_target.h"

namespace rastel {

class TForm1;

// A remote client's commands as the user's own actions on the window: a click
// on the same button, a pick in the same list, so that a command does nothing
// where the control would do nothing (a step button during a search).
class WindowRemote : public RemoteTarget {
public:
    explicit WindowRemote(TForm1& form) : form_(form) {}

    const TuningState& State() const override;
    Outcome TuneTo(double mhz) override;
    Outcome ChooseBand(int band) override;
    Outcome Step(StepButton button) override;
    Outcome ChoosePrecision(int index) override;
    Outcome PickChannel(int line) override;
    Outcome Search(int direction) override;
    void Stop() override;

private:
    template <typename F>
    Outcome Run(F&& action);

    TForm1& form_;
};

}  // namespace rastel
