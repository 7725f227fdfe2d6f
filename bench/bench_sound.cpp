// The sound loop: what a second of audio costs the loop's thread (every
// libasound call, the channels, the gain, the drift rule), on libasound's
// null devices, which take and give at once; and where snd-aloop is loaded,
// the delay from the card's capture to the output over real clocks, with
// speaker-test playing a tone into the loopback's other end.
//
//   RASTEL_BENCH_SOUND_MINUTES   how long the loopback runs (default 10)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_common.h"
#include "benchmarks.h"
#include "sound/sound_loop.h"

extern char** environ;

namespace rastel::bench {

namespace {

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Ten minutes of audio through the null devices: the share of a core a
// second of it takes, in %.
double NullDevices(SoundStats& stats) {
    SoundSettings settings;
    settings.capture = "null";
    settings.playback = "null";
    SoundPump pump(settings);
    std::string why;
    if (!pump.Open(why)) {
        std::printf("sound: %s\n", why.c_str());
        return -1;
    }
    const long periods = 10 * 60 * 1000 / 5;
    const double from = ThreadCpuSeconds();
    for (long i = 0; i < periods; ++i) {
        if (pump.Pump(std::chrono::milliseconds(100), why) == SoundPump::Step::Ended) {
            std::printf("sound: %s\n", why.c_str());
            return -1;
        }
    }
    const double cpu = ThreadCpuSeconds() - from;
    stats = pump.Stats();
    const double audio = static_cast<double>(stats.captured) / pump.CaptureFormat().rate;
    return 100.0 * cpu / audio;
}

bool Loopback() { return std::filesystem::exists("/proc/asound/Loopback"); }

// speaker-test's tone into the loopback's first device, which the loop
// captures from its second, as a card's sound would come.
pid_t Tone() {
    std::vector<std::string> args = {"speaker-test", "-D", "hw:CARD=Loopback,DEV=0,SUBDEV=0", "-t", "sine", "-f",
                                     "1000", "-r", "48000", "-c", "2", "-F", "S16_LE", "-l", "0"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "speaker-test", &files, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

void LoopbackDelay() {
    const char* minutesSet = std::getenv("RASTEL_BENCH_SOUND_MINUTES");
    const double minutes = minutesSet ? std::max(2.0, std::atof(minutesSet)) : 10.0;
    const pid_t tone = Tone();
    if (tone < 0) {
        std::printf("sound loopback: speaker-test (alsa-utils) not found: no delay measured\n");
        return;
    }
    SoundSettings settings;
    settings.capture = "plughw:CARD=Loopback,DEV=1,SUBDEV=0";
    settings.playback = "plughw:CARD=Loopback,DEV=0,SUBDEV=1";
    SoundLoop loop(settings);
    std::string why;
    // speaker-test opens its device a moment after it starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpuFrom = CpuSeconds();
    const auto from = std::chrono::steady_clock::now();
    if (!loop.Start(nullptr, why)) {
        std::printf("sound loopback: %s\n", why.c_str());
    } else {
        std::vector<double> byMinute;
        SoundStats last = loop.Stats();
        for (int m = 0; m < static_cast<int>(minutes) && loop.Running(); ++m) {
            // The delay's mean over each minute, from the histogram's change.
            std::this_thread::sleep_for(std::chrono::minutes(1));
            const SoundStats now = loop.Stats();
            double sum = 0, count = 0;
            for (std::size_t i = 0; i < now.delays.size(); ++i) {
                const double n = now.delays[i] - last.delays[i];
                sum += n * (static_cast<double>(i) + 0.5) * SoundStats::kStepMs;
                count += n;
            }
            byMinute.push_back(count > 0 ? sum / count : 0);
            last = now;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        const double cpu = CpuSeconds() - cpuFrom;
        const SoundStats stats = loop.Stats();
        const std::string lost = loop.Lost();
        loop.Stop();
        char detail[400];
        std::snprintf(detail, sizeof detail,
                      "ms, card's capture to the output, %llu periods at %u Hz; worst %.1f ms; %llu dropped, %llu repeated, "
                      "%llu xruns%s%s",
                      static_cast<unsigned long long>(stats.periods), loop.Pump().CaptureFormat().rate, stats.worstMs,
                      static_cast<unsigned long long>(stats.dropped), static_cast<unsigned long long>(stats.repeated),
                      static_cast<unsigned long long>(stats.xruns), lost.empty() ? "" : "; ended: ", lost.c_str());
        const double p95 = stats.DelayShareMs(0.95);
        Report("sound delay p95", Spread{p95, p95, p95}, "<= 40", detail);
        Report("sound delay worst", Spread{stats.worstMs, stats.worstMs, stats.worstMs}, "<= 40", "ms");
        const double share = 100.0 * cpu / wall;
        Report("sound CPU, loopback", Spread{share, share, share}, "<= 2", "% of a core, the whole process, the tone aside");
        if (byMinute.size() >= 2) {
            std::snprintf(detail, sizeof detail, "ms, the last minute's mean delay less the first's (%.2f and %.2f ms)",
                          byMinute.back(), byMinute.front());
            const double growth = byMinute.back() - byMinute.front();
            Report("sound delay growth", Spread{growth, growth, growth}, "<= 1", detail);
        }
    }
    kill(tone, SIGTERM);
    waitpid(tone, nullptr, 0);
}

}  // namespace

void BenchSound(int runs) {
    std::vector<double> shares;
    SoundStats stats;
    for (int i = 0; i < runs; ++i) {
        const double share = NullDevices(stats);
        if (share < 0) return;
        shares.push_back(share);
    }
    char detail[300];
    std::snprintf(detail, sizeof detail,
                  "%% of a core a second of audio, the loop's thread: 10 min at 48000 Hz stereo in 5 ms periods on "
                  "libasound's null devices (%llu repeated to fill their queue)",
                  static_cast<unsigned long long>(stats.repeated));
    Report("sound CPU, null", Summarize(shares), "<= 2", detail);
    if (Loopback()) {
        LoopbackDelay();
    } else {
        std::printf("sound loopback: no snd-aloop card (modprobe snd-aloop): no delay measured\n");
    }
}

}  // namespace rastel::bench
