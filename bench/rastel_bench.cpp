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
    // The offscreen screen of a desktop's size (its own is 800x800), so that
    // the picture window has its picture at PAL's square-pixel size.
    std::string screenFile;
    if (!std::getenv("QT_QPA_PLATFORM")) {
        char path[] = "/tmp/rastel-bench-screen-XXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0) {
            static const char kScreen[] =
                "{\"screens\": [{\"name\": \"bench\", \"x\": 0, \"y\": 0, \"width\": 1920, \"height\": 1200, "
                "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n";
            const bool written = write(fd, kScreen, sizeof kScreen - 1) == static_cast<ssize_t>(sizeof kScreen - 1);
            close(fd);
            if (written) screenFile = path;
        }
        ::setenv("QT_QPA_PLATFORM", screenFile.empty() ? "offscreen" : ("offscreen:configfile=" + screenFile).c_str(), 1);
    }
    struct Remove {
        const std::string& path;
        ~Remove() {
            if (!path.empty()) unlink(path.c_str());
        }
    } remove{screenFile};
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
