// serve: the remote control (rigctld's protocol) without a window, on the
// address of the settings or on the sockets a service manager hands over.
#include <systemd/sd-daemon.h>

#include <QCoreApplication>
#include <QTimer>
#include <csignal>

#include "cli/serve.h"
#include "common/format_freq.h"

namespace rastel::cli {

namespace {

// What systemctl status shows beside the unit: where the tuner stands.
std::string StatusLine(const Station& station) {
    const TuningState& s = station.State();
    return "STATUS=Tuned to " + FormatFreq(s.LastFreq) + " MHz, band " + std::to_string(s.Band) + "; " +
           std::to_string(station.RemotePort()) + " is the remote control's port";
}

}  // namespace

int ServeTask::Run(const Invocation& in) const {
    int qtArgc = 1;
    char name[] = "rastelctl";
    char* qtArgv[] = {name, nullptr};
    QCoreApplication app(qtArgc, qtArgv);
    int exitCode = kDone;
    // Sockets handed over by systemd (or systemd-socket-activate) are taken
    // before anything else could open a file on their numbers.
    const int handed = sd_listen_fds(1);
    auto opened = Opened::OpenToServe(in, listen, exitCode);
    if (!opened) return exitCode;
    Station& station = opened->station();
    opened->view().SetEventLoop(true);
    station.StartUp();  // band 2 and 170 MHz, as the window's start-up, so f answers as there
    if (handed > 0) {
        for (int fd = SD_LISTEN_FDS_START; fd < SD_LISTEN_FDS_START + handed; ++fd) {
            if (!station.AdoptRemoteSocket(fd)) {
                Say(Severity::Error, "remote control: socket " + std::to_string(fd) +
                                         " handed over is no listening stream socket");
                return kCannotListen;
            }
        }
    } else if (handed < 0) {
        Say(Severity::Error, "remote control: the sockets handed over cannot be used (LISTEN_FDS)");
        return kCannotListen;
    } else if (station.StartRemote() != Station::RemoteStart::Listening) {
        return kCannotListen;
    }
    // Ready once the tuner answered and the sockets are served; nothing is
    // sent where no service manager asks (NOTIFY_SOCKET unset).
    std::string status = StatusLine(station);
    sd_notify(0, ("READY=1\n" + status).c_str());
    QTimer watch;
    watch.callOnTimeout([&] {
        if (interrupted) QCoreApplication::quit();
        if (std::string now = StatusLine(station); now != status) {
            status = std::move(now);
            sd_notify(0, status.c_str());
        }
    });
    watch.start(100);
    QCoreApplication::exec();
    sd_notify(0, "STOPPING=1");
    // SIGTERM is how a service manager stops a service: a clean end, the
    // tuner left where it is. Ctrl-C stays what a shell expects.
    if (interrupted == SIGTERM) return kDone;
    return interrupted ? InterruptedExit() : kDone;
}

namespace {

std::unique_ptr<Task> Check(const Invocation& in, const GivenOptions& given, std::string& why) {
    if (!TakesNoWords(in, why)) return nullptr;
    auto task = std::make_unique<ServeTask>();
    task->listen = given.Value("listen");
    return task;
}

}  // namespace

extern const Command kServe{"serve",
                            "[--listen HOST:PORT]",
                            "the remote control (rigctld protocol) without a window; socket activation too",
                            {{"listen", "HOST:PORT", "instead of Listen= in ativideo.ini (default 127.0.0.1:4532)"}},
                            Check};

}  // namespace rastel::cli
