// The radio survey: its wall time against the bus time it needs on the
// simulated FM1216ME MK3 at 100 kHz, without waiting for names and with
// the wait for them; and RDS decoding: what a block costs the decoder (libv4l2rds with our rules on
// top), over a long stream of the simulated SAA6588's blocks as its reader
// takes them, clean and with a tenth of them beyond correction. A block comes
// every 21.9 ms on the air, so the bound is far from anything a station
// sends: one microsecond a block is 0.005 % of one core.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <libv4l2rds.h>

#include "bench_common.h"
#include "station/station.h"
#include "benchmarks.h"
#include "rds/rds_decoder.h"
#include "rds/saa6588.h"
#include "sim/saa6588_model.h"

namespace rastel::bench {

namespace {

// About an hour of the air: the chip read once a block, as its reader
// would read it polled just after each block is whole.
constexpr std::uint64_t kBlocks = 164'000;

std::vector<v4l2_rds_data> Stream(double errors, double& readerNs) {
    sim::RdsSettings settings;
    settings.Station = sim::RdsProgramme{0x2201, 10, true, false, "RADIO A", "Live from Brno: the morning show"};
    settings.ErrorRate = errors;
    const auto start = sim::Saa6588Model::Clock::time_point{} + std::chrono::hours(1);
    sim::Saa6588Model chip(settings, 1, start);
    std::vector<std::array<std::uint8_t, kSaa6588ReadBytes>> reads(kBlocks);
    for (std::uint64_t k = 0; k < kBlocks; ++k) {
        TI2CRequest r{};
        r.BusAddress = 0x23;
        r.ReadCount = kSaa6588ReadBytes;
        r.ReadData = reads[k].data();
        chip.Transfer(r, start + sim::Saa6588Model::BlockBegins(k + 1) + std::chrono::microseconds(100));
    }
    std::vector<v4l2_rds_data> blocks;
    blocks.reserve(kBlocks);
    std::uint8_t last = kNoBlockYet;
    const auto began = std::chrono::steady_clock::now();
    for (const auto& bytes : reads) {
        v4l2_rds_data b{};
        if (DecodeSaa6588(bytes, last, b) == Saa6588Read::Block) blocks.push_back(b);
    }
    readerNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - began).count() / kBlocks;
    return blocks;
}

struct NoBoxes final : Dialogs {
    void ShowError(const std::string& text) override { std::fprintf(stderr, "rastel_bench: %s\n", text.c_str()); }
    void ShowMessage(const std::string&, const std::string&) override {}
    void ShowInformation(const std::string&) override {}
};

// The demo's FM stations, four of them named.
constexpr const char* kFmStations = "88.5, 91.3:3:mono, 95.8:6, 100.0, 104.4:4:mono, 107.7:5";
constexpr const char* kFmRds =
    "88.5:2201:10:\"RADIO A\":\"Hits around the clock\"; 95.8:2202:1:\"NEWS 24\"; 100.0:2203:14:\"CLASSIC\"; "
    "107.7:2204:5:\"CAMPUS\"";

struct RadioRun {
    double wall = 0, bus = 0;
    std::size_t stations = 0, named = 0;
};

RadioRun RadioSurvey(std::chrono::milliseconds rdsWait) {
    ::setenv("RASTEL_SIM_RADIOSTATIONS", kFmStations, 1);
    ::setenv("RASTEL_SIM_RADIORDS", kFmRds, 1);
    RadioRun run;
    {
        Sim sim("100000", "", "spin", "38");
        NoBoxes boxes;
        StationSettings settings;
        settings.tuner.type = TunerTypeNumbered(38);
        Station station(sim.bus(), boxes, settings);
        if (!station.FindTuner() || !station.OpenRadio()) std::exit(2);
        sim.Counters(true);
        std::vector<Station::RadioFind> found;
        const auto started = std::chrono::steady_clock::now();
        if (station.RadioSurvey(found, rdsWait) != RemoteTarget::Outcome::Done) std::exit(2);
        run.wall = Seconds(std::chrono::steady_clock::now() - started);
        const RastelSimCounters c = sim.Counters();
        run.bus = c.BusNanos / 1e9;
        run.stations = found.size();
        for (const auto& f : found) run.named += f.Rds && f.Rds->psComplete ? 1 : 0;
    }
    ::unsetenv("RASTEL_SIM_RADIOSTATIONS");
    ::unsetenv("RASTEL_SIM_RADIORDS");
    return run;
}

}  // namespace

void BenchRadio(int runs) {
    {
        std::vector<double> ratio, waited;
        RadioRun last, named;
        for (int i = 0; i < runs; ++i) {
            last = RadioSurvey(std::chrono::milliseconds(0));
            ratio.push_back(last.wall / last.bus);
        }
        char detail[240];
        std::snprintf(detail, sizeof detail, "wall/bus, 87.5-108 MHz in 50 kHz steps, %zu stations, bus %.2f s", last.stations,
                      last.bus);
        Report("radio survey 100 kHz", Summarize(ratio), "<= 1.05", detail);
        // With the names: what it spends beyond 1.05 times its bus time,
        // a station, against the wait it chose (3 s, ended by a whole name).
        for (int i = 0; i < runs; ++i) {
            named = RadioSurvey(std::chrono::milliseconds(3000));
            waited.push_back((named.wall - 1.05 * named.bus) / static_cast<double>(named.stations));
        }
        std::snprintf(detail, sizeof detail, "s a station beyond 1.05 x bus, %zu stations, %zu named, wall %.2f s, bus %.2f s",
                      named.stations, named.named, named.wall, named.bus);
        Report("radio survey with names", Summarize(waited), "<= 3", detail);
    }
    const struct {
        double errors;
        const char* figure;
    } streams[] = {{0.0, "RDS decode, clean"}, {0.10, "RDS decode, 10% bad"}};
    for (const auto& stream : streams) {
        std::vector<double> perBlock, reader, library;
        std::string shown;
        std::uint64_t groups = 0;
        for (int i = 0; i < runs; ++i) {
            double readerNs = 0;
            const std::vector<v4l2_rds_data> blocks = Stream(stream.errors, readerNs);
            reader.push_back(readerNs);
            RdsDecoder decoder;
            std::uint64_t changes = 0;
            const auto began = std::chrono::steady_clock::now();
            for (const v4l2_rds_data& b : blocks) changes += decoder.Add(b) ? 1 : 0;
            const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - began).count();
            perBlock.push_back(ns / static_cast<double>(blocks.size()));
            groups = decoder.State().groups;
            shown = "\"" + decoder.State().ps + "\" shown, " + std::to_string(changes) + " changes of what is trusted";
            // The library alone, for what our rules on top of it cost.
            v4l2_rds* alone = v4l2_rds_create(false);
            std::vector<v4l2_rds_data> given = blocks;
            const auto from = std::chrono::steady_clock::now();
            for (v4l2_rds_data& b : given) v4l2_rds_add(alone, &b);
            library.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - from).count() /
                              static_cast<double>(given.size()));
            v4l2_rds_destroy(alone);
        }
        char detail[240];
        std::snprintf(detail, sizeof detail,
                      "ns a block, %llu blocks (%llu groups; %s); libv4l2rds alone %.1f, the SAA6588's bytes %.1f ns a block",
                      static_cast<unsigned long long>(kBlocks), static_cast<unsigned long long>(groups), shown.c_str(),
                      Summarize(library).median, Summarize(reader).median);
        Report(stream.figure, Summarize(perBlock), "<= 1000", detail);
    }
}

}  // namespace rastel::bench
