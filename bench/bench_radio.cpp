// RDS decoding: what a block costs the decoder (libv4l2rds with our rules on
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

}  // namespace

void BenchRadio(int runs) {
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
