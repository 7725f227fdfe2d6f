// Remote-control commands a second over one TCP connection, one at a time as
// a script sends them, each waiting for its answer: "f" (no bus traffic) and
// "F" (a programming message and a status read each) on a 100 kHz bus.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <thread>

#include "remote_server/remote_server.h"
#include "bench_common.h"
#include "benchmarks.h"

namespace rastel::bench {

namespace {

// Sends count commands, each after the answer to the one before; seconds.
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
        // Its one answer line, waited for spinning: a client that sleeps
        // would be woken by the machine's scheduler, late by its latency, and
        // that would count as Rastel's time.
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n <= 0) std::exit(5);
            if (buffer[n - 1] == '\n') break;
        }
    }
    const double seconds = Seconds(std::chrono::steady_clock::now() - started);
    ::close(fd);
    return seconds;
}

struct RemoteRun {
    double perSecond, busBound;
};

RemoteRun Run(int count, bool tune) {
    Sim sim("100000");
    Window w(sim.bus());
    w.poller.Suspend();  // the idle poll's reads would share the bus with the commands
    RemoteSettings settings;
    settings.host = "127.0.0.1";
    RemoteServer server(w.station.RemoteControl(), settings, "bench", nullptr);
    if (!server.Listen()) std::exit(2);
    sim.Counters(true);
    std::atomic<double> seconds{0};
    std::atomic<bool> done{false};
    std::thread client([&] {
        seconds = Drive(server.Port(), count, tune);
        done = true;
    });
    while (!done) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    client.join();
    const RastelSimCounters c = sim.Counters();
    return {count / seconds, c.BusNanos ? count / (c.BusNanos / 1e9) : 0};
}

}  // namespace

// The bound is what the bus and the connection allow together: each F's bus
// time plus one round trip over the loopback connection, measured with "f",
// which has no bus time. The round trip is the machine's (its scheduler and
// TCP), not Rastel's.
void BenchRemote(int runs) {
    constexpr int kCommands = 1000;
    std::vector<double> ratios, againstBus, roundTrips;
    double rate = 0, busBound = 0;
    for (int i = 0; i < runs; ++i) {
        const double roundTrip = 1 / Run(kCommands, false).perSecond;
        const RemoteRun r = Run(kCommands, true);
        const double bound = 1 / (1 / r.busBound + roundTrip);
        ratios.push_back(r.perSecond / bound);
        againstBus.push_back(r.perSecond / r.busBound);
        roundTrips.push_back(roundTrip * 1e6);
        rate = r.perSecond;
        busBound = r.busBound;
    }
    char detail[240];
    std::snprintf(detail, sizeof detail,
                  "F / (bus + round trip): %.0f commands/s; bus alone allows %.0f/s (ratio %.3f), a round trip (f) takes %.0f us",
                  rate, busBound, Summarize(againstBus).median, Summarize(roundTrips).median);
    Report("remote F 100 kHz", Summarize(ratios), ">= 0.95", detail);
}

}  // namespace rastel::bench
