#include "cli/terminal_face.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <thread>

namespace rastel::cli {

std::atomic<int> interrupted{0};

namespace {
void OnSignal(int signal) {
    int none = 0;
    interrupted.compare_exchange_strong(none, signal);  // the first one counts
}
}  // namespace

int InterruptedExit() { return 128 + interrupted.load(); }

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void TerminalView::CheckInterrupt() {
    if (interrupted && end_) end_();
}

void TerminalView::LetEventsRun() {
    if (eventLoop_) QCoreApplication::processEvents(QEventLoop::AllEvents);
    CheckInterrupt();
}

void TerminalView::WaitForEvents(std::chrono::milliseconds atMost) {
    if (eventLoop_) {
        // processEvents with a time returns at once when nothing is pending
        // and would spin the pause away; a timer's event ends the wait instead.
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(atMost);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } else {
        // The pause after an error: in small naps, so Ctrl-C ends it at once.
        const auto until = std::chrono::steady_clock::now() + atMost;
        while (!interrupted && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    CheckInterrupt();
}

void TerminalDialogs::ShowError(const std::string& text) { std::fprintf(stderr, "rastelctl: %s\n", text.c_str()); }

void TerminalDialogs::ShowMessage(const std::string& text, const std::string&) {
    std::fprintf(stderr, "rastelctl: %s\n", text.c_str());
}

void TerminalDialogs::ShowInformation(const std::string& text) { std::fprintf(stderr, "rastelctl: %s\n", text.c_str()); }

void TerminalFace::Say(Severity, const std::string& text) { std::fprintf(stderr, "rastelctl: %s\n", text.c_str()); }

}  // namespace rastel::cli
