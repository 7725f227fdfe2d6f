#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "common/dialogs.h"
#include "station/station.h"
#include "tuning/view.h"

namespace rastel::cli {

// The signal that asks the program to end (SIGINT for Ctrl-C, SIGTERM), 0
// before one came: set by the signal handler, read between two steps.
extern std::atomic<int> interrupted;
void CatchInterrupts();
// The exit status for it, as shells report a process a signal ended: 130, 143.
int InterruptedExit();

// What rastelctl has to say, and all the station and the rooms below it say
// through the face: a line on stderr under rastelctl's name. When stderr is
// the journal (JOURNAL_STREAM names it), the line starts with its priority as
// sd-daemon.h writes it ("<3>" an error, "<4>" a warning, "<6>" a notice),
// so that journalctl -p finds it; plain otherwise.
void Say(Severity severity, const std::string& text);

// The core's view for a terminal: nothing to show while it tunes. Between
// two steps of a search it lets the event loop run (for the remote control's
// other clients when serving) and turns Ctrl-C into the window's closing:
// the search ends at its next step, with nothing sent after it.
class TerminalView : public TuningView {
public:
    // A callback that ends a running search: the core's RequestClose.
    void OnInterrupt(std::function<void()> end) { end_ = std::move(end); }
    void SetEventLoop(bool running) { eventLoop_ = running; }

    void ShowFrequency(const std::string&) override {}
    void ShowBandLimits(const std::string&, const std::string&) override {}
    void ShowFrequencyBar(int) override {}
    void ShowScrollPosition(int) override {}
    void ShowChannelList(const std::vector<std::string>&) override {}
    void ShowChannel(int) override {}
    void ShowBand(int) override {}
    void ShowPrecision(int) override {}
    void ShowAfcNeedle(int) override {}
    void ShowAfcColor(AfcColor) override {}
    void EnableStop(bool) override {}
    void EnableStepping(bool) override {}
    void LetEventsRun() override;
    void WaitForEvents(std::chrono::milliseconds atMost) override;

private:
    void CheckInterrupt();
    std::function<void()> end_;
    bool eventLoop_ = false;
};

// Message boxes as lines on stderr; the program goes on, as after a box.
class TerminalDialogs : public Dialogs {
public:
    void ShowError(const std::string& text) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void ShowInformation(const std::string& text) override;
};

// What the station has to say, on stderr under rastelctl's name.
class TerminalFace : public StationFace {
public:
    void Say(Severity severity, const std::string& text) override;
};

}  // namespace rastel::cli
