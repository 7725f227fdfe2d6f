/*
 * Remote commands become clicks and list picks on the main window's controls, so each goes through
 * the same handlers and enabled states as the user's own actions. Every command except the survey
 * and stop runs inside Run, which paces the display, routes errors through the station's guard and
 * reads the core's failed-transfer count before and after. CommandsWaiting suspends the idle
 * poller while commands wait, and the destructor releases any hold still kept.
 */
#include "app/window_remote.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/idle_poller.h"
#include "app/paced_display.h"
#include "app/survey_window.h"
#include "app/tform1.h"
#include "survey/survey_files.h"

namespace rastel {

WindowRemote::~WindowRemote() { CommandsWaiting(false); }

const TuningState& WindowRemote::State() const { return form_.Core().State(); }

bool WindowRemote::InputHeld() const { return QApplication::activeModalWidget() != nullptr; }

void WindowRemote::CommandsWaiting(bool waiting) {
    // Repeating the current value does nothing, so Suspend and Resume stay paired: true, true,
    // false suspends once and resumes once.
    if (waiting == pollerHeld_) return;
    pollerHeld_ = waiting;
    if (waiting) {
        form_.Poller().Suspend();
    } else {
        form_.Poller().Resume();
    }
}

template <typename F>
RemoteTarget::Outcome WindowRemote::Run(F&& action) {
    // Any change in this count during the action reports TransferFailed, even when the handler
    // raised no error.
    const unsigned failedBefore = form_.Core().FailedTransfers();
    {
        // The scope paces the display only for the action; it ends before the count is compared.
        const PacedDisplay::Scope pacing(form_.Display());
        form_.Guarded(action);
    }
    return form_.Core().FailedTransfers() != failedBefore ? Outcome::TransferFailed : Outcome::Done;
}

RemoteTarget::Outcome WindowRemote::TuneTo(double mhz) {
    return Run([&] { form_.Core().TuneAcrossBands(mhz); });
}

RemoteTarget::Outcome WindowRemote::ChooseBand(int band) {
    QRadioButton* const buttons[] = {form_.rbLow, form_.rbMid, form_.rbHigh};
    // Checked before indexing: 1, 2 and 3 select low, mid and high, so 2 clicks rbMid.
    if (band < 1 || band > 3) return Outcome::Rejected;
    return Run([&] { buttons[band - 1]->click(); });
}

RemoteTarget::Outcome WindowRemote::Step(StepButton button) {
    QPushButton* b = nullptr;
    switch (button) {
        case StepButton::Up: b = form_.cbFwd0; break;
        case StepButton::Down: b = form_.cbRev0; break;
        case StepButton::Up2: b = form_.cbFwd; break;
        case StepButton::Down2: b = form_.cbRev; break;
    }
    // A null or disabled button is rejected rather than clicked, as a step during a search.
    if (!b || !b->isEnabled()) return Outcome::Rejected;
    return Run([&] { b->click(); });
}

// A pick in a list is the list's own "activated" signal, as the user's pick
// raises it, after the list shows the entry.
RemoteTarget::Outcome WindowRemote::ChoosePrecision(int index) {
    QComboBox* list = form_.lbRatio;
    if (index < 0 || index >= list->count()) return Outcome::Rejected;
    return Run([&] {
        list->setCurrentIndex(index);
        emit list->activated(index);
    });
}

RemoteTarget::Outcome WindowRemote::PickChannel(int line) {
    QComboBox* list = form_.lbChannel;
    if (line < 0 || line >= list->count()) return Outcome::Rejected;
    return Run([&] {
        list->setCurrentIndex(line);
        emit list->activated(line);
    });
}

RemoteTarget::Outcome WindowRemote::Search(int direction) {
    QPushButton* b = direction > 0 ? form_.cbScanUp : form_.cbScanDown;
    if (!b->isEnabled()) return Outcome::Rejected;
    return Run([&] { b->click(); });
}

RemoteTarget::Outcome WindowRemote::Survey(int band, std::string& stationLines) {
    const unsigned failedBefore = form_.Core().FailedTransfers();
    const auto result = form_.Survey().Run(band);  // paced and guarded as the window's own Start
    // stationLines is filled only when the survey returns a result.
    if (!result) return Outcome::Rejected;
    stationLines = SurveyLines(result->stations);
    return form_.Core().FailedTransfers() != failedBefore ? Outcome::TransferFailed : Outcome::Done;
}

void WindowRemote::Stop() {
    // No outcome is reported; a disabled button is left alone.
    if (form_.cbSTOP->isEnabled()) form_.cbSTOP->click();
}

}  // namespace rastel
