// A simulated FI1216-class tuner on an I2C bus, behind the bus driver entry
// point. It answers at one address, decodes the programming message as the
// PLL chip does and reports lock and AFC from a model of nearby transmitters.

#include <rastel/i2c_request.h>
#include <sys/prctl.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "sim_config.h"
#include "sim_stats.h"
#include "station_model.h"

namespace rastel::sim {

namespace {

// Distinct ResultCode values, so a log or a test can tell why a transfer failed.
constexpr std::uint16_t kNoAcknowledge = 1;   // no device at that address
constexpr std::uint16_t kInjectedFault = 2;   // a configured failure
constexpr std::uint16_t kBadRequest = 3;      // counts and buffers do not agree

constexpr double kIntermediateFrequency = 38.9;

class SimulatedTuner {
public:
    explicit SimulatedTuner(SimConfig config) : config_(std::move(config)), random_(config_.Seed) {
        // The kernel's default timer slack (50 us) would stretch every emulated
        // transfer; the timed bus asks for the precision a bus clock has.
        if (config_.BusClockHz > 0) prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        model_.Carriers = config_.Stations;
        for (const std::string& p : config_.Problems) {
            std::fprintf(stderr, "rastel-sim: ignoring unreadable setting %s\n", p.c_str());
        }
        if (!config_.Log.empty()) {
            log_.reset(std::fopen(config_.Log.c_str(), "w"));
            if (!log_) std::fprintf(stderr, "rastel-sim: cannot write log %s\n", config_.Log.c_str());
        }
    }

    void Access(TI2CRequest& r) {
        const auto started = std::chrono::steady_clock::now();
        r.ResultCode = Handle(r);
        Log(r);
        WaitForBus(r, started);
    }

    void Stats(RastelSimCounters* out, bool reset) {
        if (out) {
            *out = counters_;
            out->Divider = divider_;
            out->Control = control_;
            out->BandSwitch = band_;
            out->HasDivider = hasDivider_;
        }
        if (reset) counters_ = {};
    }

private:
    std::uint16_t Handle(TI2CRequest& r) {
        const bool writes = r.WriteCount > 0;
        const bool reads = r.ReadCount > 0;
        if (writes) ++counters_.Writes;
        if (reads) ++counters_.Reads;
        if ((writes && !r.WriteData) || (reads && !r.ReadData) || (!writes && !reads)) return kBadRequest;
        if ((r.BusAddress & 1) && writes) return kBadRequest;  // a read address cannot take data
        if (r.BusAddress > 0xFF || !config_.Address || (r.BusAddress & 0xFE) != *config_.Address) {
            return kNoAcknowledge;
        }
        if (writes && (++writeNumber_ == config_.FailWrite || RandomFault())) return kInjectedFault;
        if (reads) {
            ++readNumber_;
            if (readNumber_ == config_.FailRead || (config_.FailReadsFrom && readNumber_ >= config_.FailReadsFrom) ||
                (config_.FailReadsAfterWrite && writeNumber_ >= config_.FailReadsAfterWrite) || RandomFault()) {
                return kInjectedFault;
            }
        }
        if (writes) Decode(r.WriteData, r.WriteCount);
        if (reads) {
            const std::uint8_t status = model_.StatusByte(TunedMHz(), hasDivider_, pllDisabled_);
            for (std::uint16_t i = 0; i < r.ReadCount; ++i) r.ReadData[i] = status;
        }
        return 0;
    }

    bool RandomFault() {
        return config_.FailRate > 0 && std::uniform_real_distribution<double>(0, 1)(random_) < config_.FailRate;
    }

    // The PLL chip takes bytes in pairs: a pair whose first byte has bit 7
    // clear is the divider (DB1 DB2), one with bit 7 set is control and band
    // (CB BB). A lone trailing byte, like the probe's single 0x00, changes nothing.
    void Decode(const std::uint8_t* data, std::uint16_t count) {
        for (std::uint16_t i = 0; i + 1 < count; i += 2) {
            if (data[i] & 0x80) {
                control_ = data[i];
                band_ = data[i + 1];
                pllDisabled_ = control_ & 0x01;
            } else {
                divider_ = static_cast<std::uint16_t>(((data[i] & 0x7F) << 8) | data[i + 1]);
                hasDivider_ = true;
            }
        }
    }

    double StepsPerMHz() const {
        switch (control_ & 0x06) {
            case 0x04: return 20;
            case 0x02: return 32;
            default: return 16;
        }
    }

    double TunedMHz() const { return divider_ / StepsPerMHz() - kIntermediateFrequency; }

    // Bits on the wire: start, address byte, data bytes (each 8 bits and an
    // acknowledge), a repeated start and read address when both ways, stop.
    std::uint64_t BusNanos(const TI2CRequest& r) const {
        if (config_.BusClockHz <= 0) return 0;
        std::uint64_t bits = 2;
        if (r.WriteCount) bits += 9 * (1 + static_cast<std::uint64_t>(r.WriteCount));
        if (r.ReadCount) bits += 9 * (1 + static_cast<std::uint64_t>(r.ReadCount)) + (r.WriteCount ? 1 : 0);
        return static_cast<std::uint64_t>(bits * 1e9 / config_.BusClockHz);
    }

    void WaitForBus(const TI2CRequest& r, std::chrono::steady_clock::time_point started) {
        const std::uint64_t nanos = BusNanos(r);
        if (!nanos) return;
        counters_.BusNanos += nanos;
        const auto deadline = started + std::chrono::nanoseconds(nanos);
        // Sleep through most of it, then spin the last stretch: a sleep alone
        // wakes late by the scheduler's latency, which would make the bus look
        // slower than it is.
        constexpr auto kSpinMargin = std::chrono::microseconds(40);
        const auto now = std::chrono::steady_clock::now();
        if (deadline - now > kSpinMargin) {
            const auto nap = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now - kSpinMargin);
            timespec ts{static_cast<time_t>(nap.count() / 1000000000), static_cast<long>(nap.count() % 1000000000)};
            nanosleep(&ts, nullptr);
        }
        while (std::chrono::steady_clock::now() < deadline) {
        }
    }

    void Log(const TI2CRequest& r) {
        if (!log_) return;
        std::FILE* f = log_.get();
        std::fprintf(f, "%s %02X [", r.ReadCount && !r.WriteCount ? "R" : (r.ReadCount ? "WR" : "W"), r.BusAddress);
        for (std::uint16_t i = 0; r.WriteData && i < r.WriteCount; ++i) std::fprintf(f, i ? " %02X" : "%02X", r.WriteData[i]);
        std::fputc(']', f);
        if (r.ReadCount && r.ReadData && r.ResultCode == 0) {
            std::fputs(" -> [", f);
            for (std::uint16_t i = 0; i < r.ReadCount; ++i) std::fprintf(f, i ? " %02X" : "%02X", r.ReadData[i]);
            std::fputc(']', f);
        }
        if (r.ResultCode == 0) {
            std::fputs(" ok\n", f);
        } else {
            std::fprintf(f, " fail %u\n", r.ResultCode);
        }
        std::fflush(f);
    }

    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    SimConfig config_;
    StationModel model_;
    std::mt19937_64 random_;
    std::unique_ptr<std::FILE, FileCloser> log_;
    RastelSimCounters counters_{};
    std::uint64_t writeNumber_ = 0;
    std::uint64_t readNumber_ = 0;
    std::uint16_t divider_ = 0;
    bool hasDivider_ = false;
    std::uint8_t control_ = 0x8E;
    std::uint8_t band_ = 0;
    bool pllDisabled_ = false;  // the fast-tuning bit stays in control_; it changes nothing here
};

SimulatedTuner& Tuner() {
    static SimulatedTuner tuner(LoadSimConfig());
    return tuner;
}

}  // namespace

}  // namespace rastel::sim

extern "C" __attribute__((visibility("default"))) void I2CAccess(TI2CRequest* request) {
    if (!request) return;
    rastel::sim::Tuner().Access(*request);
}

extern "C" __attribute__((visibility("default"))) void RastelSimStats(RastelSimCounters* out, int reset) {
    rastel::sim::Tuner().Stats(out, reset != 0);
}
