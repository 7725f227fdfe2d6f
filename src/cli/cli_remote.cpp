/*
 * Carries the remote control's requests onto the tuning core and the band survey. Each action that
 * touches the tuner runs inside Run. Run turns any exception into an error line through the
 * dialogs. It then judges the outcome by whether the core's failed-transfer count moved while the
 * action ran. Steps, searches and surveys are rejected while a search or a survey runs. Stop
 * reaches the core only while it is scanning.
 */
#include "cli/cli_remote.h"

#include <exception>

#include "survey/survey_files.h"

namespace rastel::cli {

// Only a change in FailedTransfers makes TransferFailed. An exception with no failed transfer is
// reported as Done after its line is shown. Example: count 4 before and 5 after gives
// TransferFailed.
template <typename F>
RemoteTarget::Outcome CliRemote::Run(F&& action) {
    const unsigned failedBefore = core_.FailedTransfers();
    try {
        action();
    } catch (const std::exception& e) {
        dialogs_.ShowError(e.what());
    } catch (...) {
        dialogs_.ShowError("unexpected error");
    }
    return core_.FailedTransfers() != failedBefore ? Outcome::TransferFailed : Outcome::Done;
}

RemoteTarget::Outcome CliRemote::TuneTo(double mhz) {
    return Run([&] { core_.TuneAcrossBands(mhz); });
}

RemoteTarget::Outcome CliRemote::ChooseBand(int band) {
    // Only bands 1 to 3 pass; anything else is Rejected before the core is touched.
    if (band < 1 || band > 3) return Outcome::Rejected;
    return Run([&] { core_.ChooseBand(band); });
}

RemoteTarget::Outcome CliRemote::Step(StepButton button) {
    if (Busy()) return Outcome::Rejected;
    return Run([&] {
        switch (button) {
            case StepButton::Up: core_.StepByTuningStep(+1); break;
            case StepButton::Down: core_.StepByTuningStep(-1); break;
            // The two-step buttons move by a fixed 2.0 through StepBy, apart from the tuning-step
            // moves above.
            case StepButton::Up2: core_.StepBy(+2.0); break;
            case StepButton::Down2: core_.StepBy(-2.0); break;
        }
    });
}

RemoteTarget::Outcome CliRemote::ChoosePrecision(int index) {
    return Run([&] { core_.SetPrecision(index); });
}

RemoteTarget::Outcome CliRemote::PickChannel(int line) {
    return Run([&] { core_.PickChannel(line); });
}

RemoteTarget::Outcome CliRemote::Search(int direction) {
    if (Busy()) return Outcome::Rejected;
    return Run([&] {
        if (direction > 0) {
            core_.SearchUp();
        } else {
            core_.SearchDown();
        }
    });
}

void CliRemote::Stop() {
    if (core_.Scanning()) core_.Stop();
}

RemoteTarget::Outcome CliRemote::Survey(int band, std::string& stationLines) {
    if (Busy()) return Outcome::Rejected;
    BandSurvey::Result result;
    const Outcome outcome = Run([&] { result = survey_.Run(band); });
    // Filled even when the survey threw; result then keeps what it held when it was constructed.
    stationLines = SurveyLines(result.stations);
    return outcome;
}

}  // namespace rastel::cli
