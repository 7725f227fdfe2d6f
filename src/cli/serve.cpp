// serve: the remote control (rigctld's protocol) without a window.
#include <QCoreApplication>
#include <QTimer>

#include "cli/cli.h"

namespace rastel::cli {

namespace {

int Run(const Invocation& in) {
    int qtArgc = 1;
    char name[] = "rastelctl";
    char* qtArgv[] = {name, nullptr};
    QCoreApplication app(qtArgc, qtArgv);
    int exitCode = kDone;
    auto opened = Opened::Open(in, exitCode, true);
    if (!opened) return exitCode;
    Station& station = opened->station();
    opened->view().SetEventLoop(true);
    station.Core().StartUp();  // band 2 and 170 MHz, as the window's start-up, so f answers as there
    if (station.StartRemote() != Station::RemoteStart::Listening) return kCannotListen;
    QTimer watch;
    watch.callOnTimeout([] {
        if (interrupted) QCoreApplication::quit();
    });
    watch.start(100);
    QCoreApplication::exec();
    return interrupted ? InterruptedExit() : kDone;
}

}  // namespace

extern const Command kServe{"serve",
                            "[--listen HOST:PORT]",
                            "the remote control (rigctld protocol) without a window",
                            {{"listen", "HOST:PORT", "instead of Listen= in ativideo.ini (default 127.0.0.1:4532)"}},
                            TakesNoWords,
                            Run};

}  // namespace rastel::cli
