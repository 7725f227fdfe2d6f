// Every performance goal in one run: each figure a ratio against its bound,
// the median of several runs, with the spread, on the simulated tuner, which
// waits out each transfer's bus time by spinning.
//
//   build/bin/rastel_bench [runs] [part...]    runs: default 5; parts: startup
//                                              search idle input remote survey
//                                              picture radio sound (default all)
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "app/look.h"
#include "benchmarks.h"

namespace {

std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    }
    return "unknown CPU";
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No ativideo.ini of the machine's counts: every setting comes from here.
    ::setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
    ::setenv("XDG_CONFIG_DIRS", "/nonexistent", 1);
    if (argc > 2 && std::strcmp(argv[1], "--startup-child") == 0) return rastel::bench::StartupChild(1, argv, argv[2]);

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const auto wanted = [&](const char* part) {
        if (argc <= 2) return true;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], part) == 0) return true;
        }
        return false;
    };
    std::printf("machine: %ld CPUs, %s; Qt platform %s; median of %d runs\n", sysconf(_SC_NPROCESSORS_ONLN),
                CpuModel().c_str(), std::getenv("QT_QPA_PLATFORM"), runs);
    std::fflush(stdout);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 2;
    self[n] = '\0';
    if (wanted("startup")) rastel::bench::BenchStartup(self, runs);

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    rastel::SetUpLook();
    if (wanted("search")) rastel::bench::BenchSearch(runs);
    if (wanted("idle")) rastel::bench::BenchIdle(runs);
    if (wanted("input")) rastel::bench::BenchInput(runs);
    if (wanted("remote")) rastel::bench::BenchRemote(runs);
    if (wanted("survey")) rastel::bench::BenchSurvey(runs);
    if (wanted("picture")) rastel::bench::BenchPicture(runs);
    if (wanted("radio")) rastel::bench::BenchRadio(runs);
    if (wanted("sound")) rastel::bench::BenchSound(runs);
    return 0;
}
