// A radio node through the radio room, from the command line: the kernel
// tests check what a real driver answers with it.
//
//   rastel_radio_tool DEVICE [info] [find VIDEO] [tune MHZ] [hear] [mono] [stereo] ...
//   rastel_radio_tool /dev/radio0 info tune 95.05 hear
//
// One line a step, numbers in the C locale whatever the user's:
//   info: driver=vivid card=vivid tuner="AM/FM/SW Receiver" range=520000-108000000 units=62.5Hz stereo=1 rds=1 blocks=1 hwseek=1
//   tune: asked=95050000 took=95050000
//   hear: signal=0 afc=800 stereo=0 rds=0 audmode=stereo frequency=95050000
//   find: radio=/dev/radio0
//   note: whatever the room said beside a success
// A failure prints "fail: WHY" and the tool exits 3 after the last step.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "radio/radio_node_tuner.h"

namespace {

int Usage() {
    std::fputs("usage: rastel_radio_tool DEVICE [info] [find VIDEO] [tune MHZ] [hear] [mono] [stereo] ...\n", stderr);
    return 1;
}

// MHz with a point, whatever the locale, to the nearest hertz.
bool ParseMhz(const std::string& text, std::uint64_t& hz) {
    std::size_t at = 0;
    std::uint64_t whole = 0, fraction = 0, scale = 1000000;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && whole < 100000000; ++at) whole = whole * 10 + (text[at] - '0');
    if (at == 0) return false;
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            if (scale > 1) fraction = fraction * 10 + (text[at] - '0'), scale /= 10;
        }
    }
    if (at != text.size()) return false;
    hz = whole * 1000000 + fraction * scale;
    return true;
}

const char* Mode(rastel::RadioNodeTuner::AudMode m) {
    using M = rastel::RadioNodeTuner::AudMode;
    return m == M::Mono ? "mono" : m == M::Stereo ? "stereo" : "other";
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    if (argc < 2) return Usage();
    rastel::RadioNodeTuner radio(rastel::driver::RealSysCalls());
    std::string why;
    int failed = 0;
    const auto said = [&](bool ok) {
        if (!why.empty()) std::printf("%s: %s\n", ok ? "note" : "fail", why.c_str());
        else if (!ok) std::printf("fail: (said before)\n");
        failed += !ok;
        return ok;
    };
    for (int i = 2; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "find") {
            if (++i >= argc) return Usage();
            const std::string found = rastel::FindRadioNode(rastel::driver::RealSysCalls(), "/", "", argv[i], why);
            if (said(!found.empty())) std::printf("find: radio=%s\n", found.c_str());
            continue;
        }
        if (!radio.IsOpen() && !said(radio.Open(argv[1], why))) return 3;
        if (step == "info") {
            const auto& w = radio.What();
            std::printf("info: driver=%s card=%s tuner=\"%s\" range=%llu-%llu units=%s stereo=%d rds=%d blocks=%d hwseek=%d\n",
                        w.Driver.c_str(), w.Card.c_str(), w.TunerName.c_str(), static_cast<unsigned long long>(w.LowHz),
                        static_cast<unsigned long long>(w.HighHz), w.FineUnits ? "62.5Hz" : "62.5kHz", w.Stereo, w.Rds,
                        w.RdsBlocks, w.HwSeek);
        } else if (step == "tune") {
            std::uint64_t hz = 0, took = 0;
            if (++i >= argc || !ParseMhz(argv[i], hz)) return Usage();
            if (said(radio.Tune(hz, took, why)))
                std::printf("tune: asked=%llu took=%llu\n", static_cast<unsigned long long>(hz), static_cast<unsigned long long>(took));
        } else if (step == "hear") {
            rastel::RadioNodeTuner::Signal s;
            std::uint64_t hz = 0;
            if (!said(radio.Hear(s, why)) || !said(radio.Frequency(hz, why))) continue;
            std::printf("hear: signal=%d afc=%d stereo=%d rds=%d audmode=%s frequency=%llu\n", s.Strength, s.Afc, s.Stereo, s.Rds,
                        Mode(s.Mode), static_cast<unsigned long long>(hz));
        } else if (step == "mono" || step == "stereo") {
            using M = rastel::RadioNodeTuner::AudMode;
            if (said(radio.SetAudMode(step == "mono" ? M::Mono : M::Stereo, why))) std::printf("%s: ok\n", step.c_str());
        } else {
            return Usage();
        }
    }
    return failed ? 3 : 0;
}
