#pragma once
#include "cli/terminal_face.h"
#include "remote/remote_target.h"
#include "survey/survey.h"
#include "tuning/tuning_core.h"

namespace rastel::cli {

// The remote control's commands on the core, without a window: the same
// actions the window's controls take, refused where a disabled control would
// refuse them (a step or a search while a search runs). A failed transfer is
// its line on stderr and the client's RPRT -6.
class CliRemote : public RemoteTarget {
public:
    CliRemote(TuningCore& core, TerminalDialogs& dialogs) : core_(core), dialogs_(dialogs), survey_(core) {}

    const TuningState& State() const override { return core_.State(); }
    Outcome TuneTo(double mhz) override;
    Outcome ChooseBand(int band) override;
    Outcome Step(StepButton button) override;
    Outcome ChoosePrecision(int index) override;
    Outcome PickChannel(int line) override;
    Outcome Search(int direction) override;
    void Stop() override;
    Outcome Survey(int band, std::string& stationLines) override;

private:
    bool Busy() const { return core_.Scanning() || survey_.Running(); }
    template <typename F>
    Outcome Run(F&& action);

    TuningCore& core_;
    TerminalDialogs& dialogs_;
    BandSurvey survey_;
};

}  // namespace rastel::cli
