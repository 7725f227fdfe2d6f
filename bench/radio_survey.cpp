// The station's radio survey from the command line, for the radio peers'
// measurement (bench/radio_peers_vm.sh), with the wait for each station's
// RDS name chosen, and Rastel's only row there while rastelctl has no radio
// survey of its own: the station opens the radio the settings give (the V4L2
// bridge: the card's radio node) and surveys its band as a face would.
//
//   rastel_radio_survey ATIVIDEO.INI [RDS-WAIT-MS]     (default 1500)
//
// One line a station, lowest first, numbers in the C locale:
//   95.500 100 stereo afc=0.0 pi=8088 ps="95500.0" at=12.3
// (at: seconds from the start, when the station was handed over), then "survey: N stations in S s". Failures said on standard error; exit 2
// when the radio cannot be opened, 3 when the survey failed.
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "station/station.h"

namespace {

class Boxes : public rastel::Dialogs {
public:
    void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
    void ShowMessage(const std::string& text, const std::string&) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void ShowInformation(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

class Face : public rastel::StationFace {
public:
    void Say(rastel::Severity, const std::string& text) override { std::fprintf(stderr, "rastel: %s\n", text.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    if (argc < 2 || argc > 3) {
        std::fputs("usage: rastel_radio_survey ATIVIDEO.INI [RDS-WAIT-MS]\n", stderr);
        return 1;
    }
    long wait = 1500;
    if (argc == 3) {
        char* end = nullptr;
        errno = 0;
        wait = std::strtol(argv[2], &end, 10);
        if (end == argv[2] || *end || errno || wait < 0 || wait > 600000)
            return std::fprintf(stderr, "rastel_radio_survey: RDS-WAIT-MS is 0 to 600000 ms, not %s\n", argv[2]), 1;
    }
    rastel::SettingsRequest request;
    request.configPath = argv[1];
    const rastel::SettingsLoad load = rastel::LoadStationSettings(request);
    if (!load.settings) return std::fprintf(stderr, "%s\n", load.error.c_str()), 2;
    Boxes boxes;
    Face face;
    rastel::Station station(boxes, *load.settings);
    station.Attach(nullptr, &face);
    const auto t0 = std::chrono::steady_clock::now();
    if (!station.OpenRadio()) return 2;
    std::vector<rastel::Station::RadioFind> stations;
    const auto since = [&t0] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
    const auto outcome = station.RadioSurvey(stations, std::chrono::milliseconds(wait), [&](const rastel::Station::RadioFind& f) {
        std::printf("%.3f %d %s", f.Station.Mhz, f.Station.Signal.Percent, f.Station.Signal.Stereo ? "stereo" : "mono");
        if (f.Station.Signal.AfcKHz) std::printf(" afc=%.1f", *f.Station.Signal.AfcKHz);
        if (f.Rds) {
            if (f.Rds->piValid) std::printf(" pi=%04x", f.Rds->pi);
            std::printf(" ps=\"%s\"%s", f.Rds->ps.c_str(), f.Rds->psComplete ? "" : " (incomplete)");
        }
        std::printf(" at=%.2f\n", since());
        std::fflush(stdout);
    });
    std::printf("survey: %zu stations in %.1f s\n", stations.size(), since());
    station.CloseRadio();
    return outcome == rastel::RemoteTarget::Outcome::Done ? 0 : 3;
}
