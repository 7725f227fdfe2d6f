// Remote-control commands per second over one TCP connection, against the
// real window on the simulated tuner with a 100 kHz bus: "f" (no bus traffic)
// and "F" (a programming message and a status read each), one command at a
// time as a script sends them, each waiting for its answer.
//
//   build/bin/remote_bench [commands]
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/idle_poller.h"
#include "app/look.h"
#include "app/qt_dialogs.h"
#include "app/remote_server.h"
#include "app/tform1.h"
#include "app/window_remote.h"
#include "bus/i2cdll32.h"
#include "sim/sim_stats.h"

namespace {

// Sends each command and waits for its one-line answer; returns the seconds.
double Drive(quint16 port, int count, bool tune) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) std::exit(3);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char buffer[256];
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const std::string command = !tune ? "f\n" : (i % 2 ? "F 175312500\n" : "F 175250000\n");
        if (::write(fd, command.data(), command.size()) != static_cast<ssize_t>(command.size())) std::exit(4);
        for (;;) {  // one answer line
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) std::exit(5);
            if (buffer[n - 1] == '\n') break;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ::close(fd);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
    ::setenv("XDG_CONFIG_DIRS", "/nonexistent", 1);
    if (!std::getenv("RASTEL_SIM_BUSCLOCK")) ::setenv("RASTEL_SIM_BUSCLOCK", "100000", 1);
    QApplication app(argc, argv);
    rastel::SetUpLook();
    const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 2000;

    rastel::I2cdll32 bus;
    if (!bus.OpenI2CBus(RASTEL_SIM_PATH)) return 2;
    void* sim = dlopen(RASTEL_SIM_PATH, RTLD_NOW | RTLD_NOLOAD);
    auto stats = reinterpret_cast<RastelSimStatsFunc>(dlsym(sim, RASTEL_SIM_STATS_ENTRY));
    rastel::IdlePoller poller;
    rastel::QtDialogs dialogs(&poller);
    rastel::EngVer english;
    rastel::TForm1 form(bus, dialogs, poller, english, std::nullopt);
    form.FormCreate();
    if (!std::getenv("BENCH_HIDE")) form.show();
    QApplication::processEvents();
    poller.Suspend();  // the idle poll's reads would share the bus with the commands

    rastel::WindowRemote target(form, dialogs);
    rastel::RemoteSettings settings;
    settings.host = "127.0.0.1";
    rastel::RemoteServer server(target, settings, "bench");
    if (!server.Listen()) return 2;

    std::printf("%d commands, one at a time, over one connection; 100 kHz bus\n", count);
    for (const bool tune : {false, true}) {
        stats(nullptr, 1);
        std::atomic<double> seconds{0};
        std::atomic<bool> done{false};
        std::thread client([&] {
            seconds = Drive(server.Port(), count, tune);
            done = true;
        });
        while (!done) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        client.join();
        RastelSimCounters c{};
        stats(&c, 0);
        const double perSecond = count / seconds;
        if (!tune) {
            std::printf("f: %.0f commands/s (%.1f us each, no bus traffic)\n", perSecond, seconds / count * 1e6);
        } else {
            const double busBound = count / (c.BusNanos / 1e9);
            std::printf("F: %.0f commands/s, bus-bound %.0f/s (%.3f ms of bus each): %.3f of the bound\n", perSecond,
                        busBound, c.BusNanos / 1e6 / count, perSecond / busBound);
        }
    }
    dlclose(sim);
    return 0;
}
