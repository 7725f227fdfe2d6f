#include "cli/terminal_face.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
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

namespace {
// Whether stderr is the journal's stream: its device and inode as
// JOURNAL_STREAM gives them ("8:12345"), as systemd.exec(5) says to check.
bool StderrIsJournal() {
    static const bool journal = [] {
        const char* stream = std::getenv("JOURNAL_STREAM");
        struct stat st {};
        if (!stream || ::fstat(STDERR_FILENO, &st) != 0) return false;
        unsigned long long device = 0, inode = 0;
        const std::string_view text(stream);
        const auto colon = text.find(':');
        if (colon == std::string_view::npos) return false;
        const auto a = std::from_chars(text.data(), text.data() + colon, device);
        const auto b = std::from_chars(text.data() + colon + 1, text.data() + text.size(), inode);
        return a.ec == std::errc() && b.ec == std::errc() && b.ptr == text.data() + text.size() &&
               device == static_cast<unsigned long long>(st.st_dev) && inode == static_cast<unsigned long long>(st.st_ino);
    }();
    return journal;
}
}  // namespace

void Say(Severity severity, const std::string& text) {
    const char* priority = "";
    if (StderrIsJournal()) priority = severity == Severity::Error ? "<3>" : severity == Severity::Warning ? "<4>" : "<6>";
    std::fprintf(stderr, "%srastelctl: %s\n", priority, text.c_str());
}

void TerminalDialogs::ShowError(const std::string& text) { Say(Severity::Error, text); }

void TerminalDialogs::ShowMessage(const std::string& text, const std::string&) {
    Say(Severity::Error, text);
}

void TerminalDialogs::ShowInformation(const std::string& text) { Say(Severity::Notice, text); }

void TerminalFace::Say(Severity severity, const std::string& text) { cli::Say(severity, text); }

}  // namespace rastel::cli
