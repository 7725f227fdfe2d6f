// A simulated FI1216-class tuner on an I2C bus, behind the bus driver entry
// point. It answers at one address, decodes the programming message as the
// PLL chip does and reports lock and AFC from a model of nearby transmitters;
// as a kernel type with FM, the level and stereo of FM stations too.

#include <rastel/i2c_request.h>
#include <rastel/sim_rds.h>
#include <rastel/sim_tuning.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "bus_timing.h"
#include "faults.h"
#include "pll/pll_decoder.h"
#include "radio_stations.h"
#include "saa6588_model.h"
#include "shared/request_check.h"
#include "sim_config.h"
#include "tuning_memory.h"
#include "sim_stats.h"
#include "station_model.h"
#include "transfer_log.h"

namespace rastel::sim {

namespace {

// Distinct ResultCode values, so a log or a test can tell why a transfer failed.
constexpr std::uint16_t kNoAcknowledge = 1;   // no device at that address
constexpr std::uint16_t kInjectedFault = 2;   // a configured failure
constexpr std::uint16_t kBadRequest = 3;      // counts and buffers do not agree

class SimulatedTuner {
public:
    explicit SimulatedTuner(SimConfig config)
        : config_(std::move(config)), faults_(config_), timing_(config_.BusClockHz, config_.BusWaitSpins) {
        model_.Carriers = config_.Stations;
        // Found once, through a set: the picture asks after every transfer,
        // and walking the nopicture list for each carrier each time made a
        // survey among thousands of them take minutes.
        const std::unordered_set<double> noPicture(config_.NoPicture.begin(), config_.NoPicture.end());
        for (double c : config_.Stations) {
            if (!noPicture.count(c)) pictureCarriers_.push_back(c);
        }
        radio_.Stations = config_.RadioStations;
        pll_.SpeakAs(config_.Type, config_.Standard);
        memory_.Open(config_.SettingsPath);
        memory_.Recall(pll_);
        if (config_.Type) tdaWritten_ = memory_.RecallDemodulator(tda_);
        // A tuner left on FM by the last process is still on its station.
        if (pll_.Radio()) FollowTheTuning();
        // A file of thousands of entries written the wrong way says the first
        // of them, not thousands of lines.
        const std::size_t shown = std::min(config_.Problems.size(), kProblemsShown);
        for (std::size_t i = 0; i < shown; ++i) std::fprintf(stderr, "rastel-sim: %s\n", config_.Problems[i].c_str());
        if (config_.Problems.size() > shown) {
            std::fprintf(stderr, "rastel-sim: and %zu more settings or entries ignored\n", config_.Problems.size() - shown);
        }
        std::string why;
        if (!config_.Log.empty() && !log_.Open(config_.Log, why)) {
            std::fprintf(stderr, "rastel-sim: cannot write log %s: %s; logging nothing\n", config_.Log.c_str(), why.c_str());
        }
    }

    void Access(TI2CRequest& r) {
        const auto started = std::chrono::steady_clock::now();
        r.ResultCode = Handle(r);
        log_.Record(r);
        const std::uint64_t nanos = timing_.Nanos(r);
        counters_.BusNanos += nanos;
        timing_.Wait(nanos, started);
    }

    std::size_t Tuning(double* tunedMHz, double* carriers, std::size_t capacity) const {
        // A kernel type shows a picture only with its band right and, where it
        // has one, its IF demodulator set for the standard.
        const bool picture = pll_.HasDivider() && !pll_.Radio() && pll_.BandFits() && DemodulatorSet();
        if (tunedMHz) *tunedMHz = picture ? pll_.TunedMHz() : 0;
        if (carriers) std::copy_n(pictureCarriers_.begin(), std::min(capacity, pictureCarriers_.size()), carriers);
        return pictureCarriers_.size();
    }

    void TuneRds(const RastelSimRdsStation* s) {
        // Heard until the next programming message says otherwise.
        following_ = false;
        std::optional<RdsProgramme> p;
        if (s) p = RdsProgramme{s->PI, static_cast<std::uint8_t>(s->PTY & 0x1F), s->TP != 0, s->TA != 0,
                                std::string(s->PS, strnlen(s->PS, sizeof s->PS - 1)),
                                std::string(s->RT, strnlen(s->RT, sizeof s->RT - 1))};
        rds_.Tune(std::move(p), std::chrono::steady_clock::now());
    }

    void Stats(RastelSimCounters* out, bool reset) {
        if (out) {
            *out = counters_;
            out->Divider = pll_.Divider();
            out->Control = pll_.Control();
            out->BandSwitch = pll_.BandSwitch();
            out->HasDivider = pll_.HasDivider();
        }
        if (reset) counters_ = {};
    }

private:
    std::uint16_t Handle(TI2CRequest& r) {
        const bool writes = r.WriteCount > 0;
        const bool reads = r.ReadCount > 0;
        if (writes) ++counters_.Writes;
        if (reads) ++counters_.Reads;
        if (!driver::RequestIsWellFormed(r, 0xFFFF)) return kBadRequest;
        if ((r.BusAddress & 1) && writes) return kBadRequest;  // a read address cannot take data
        if (rds_.Answers(r.BusAddress)) {
            rds_.Transfer(r, std::chrono::steady_clock::now());
            return 0;
        }
        if (r.BusAddress <= 0xFF && OnTheSide(static_cast<std::uint8_t>(r.BusAddress & 0xFE))) {
            return Beside(r, static_cast<std::uint8_t>(r.BusAddress & 0xFE));
        }
        if (r.BusAddress > 0xFF || !config_.Address || (r.BusAddress & 0xFE) != *config_.Address) {
            return kNoAcknowledge;
        }
        if (writes && faults_.WriteFails()) return kInjectedFault;
        if (reads && faults_.ReadFails()) return kInjectedFault;
        if (writes) {
            pll_.Take(r.WriteData, r.WriteCount);
            if (r.WriteCount == 4) memory_.Keep(pll_);
            if (pll_.HasDivider()) FollowTheTuning();
        }
        if (reads) {
            // A band byte meant for another band (another type's) leaves the
            // oscillator short of the frequency: no lock there.
            const bool tuned = pll_.HasDivider() && pll_.BandFits();
            const std::uint8_t status =
                pll_.Radio() ? radio_.StatusByte(*config_.Type, pll_.RadioMHz(), tuned, pll_.PllDisabled())
                             : model_.StatusByte(pll_.TunedMHz(), tuned, pll_.PllDisabled());
            for (std::uint16_t i = 0; i < r.ReadCount; ++i) r.ReadData[i] = status;
        }
        return 0;
    }

    // With radio stations of its own, the RDS decoder hears the station the
    // FM frequency tuned is on, none between stations or on television; a
    // change of station only when the station heard changes, as a receiver
    // keeps its sync across a retune to the same one. Without them, the RDS
    // keys' station stays on the air whatever is tuned.
    void FollowTheTuning() {
        if (radio_.Stations.empty()) return;
        const RadioStation* s = pll_.Radio() ? radio_.Heard(pll_.RadioMHz()) : nullptr;
        const RadioStation* heard = s && s->Rds ? s : nullptr;
        if (following_ && heard == heard_) return;
        following_ = true;
        heard_ = heard;
        rds_.Tune(heard ? heard->Rds : std::nullopt, std::chrono::steady_clock::now());
    }

    // The chips a kernel type has beside its PLL: the TDA9887 where the type
    // has one, the TUV1236D's analog/digital switch at 0x14.
    bool OnTheSide(std::uint8_t address) const {
        if (!config_.Type || (config_.Address && address == *config_.Address)) return false;
        if (config_.Tda9887Address && address == *config_.Tda9887Address &&
            tuner_table::TvParams(*config_.Type, config_.Standard).HasTda9887) {
            return true;
        }
        return address == 0x14 && config_.Type->Quirks == tuner_table::Quirk::Tuv1236dMode;
    }

    std::uint16_t Beside(TI2CRequest& r, std::uint8_t address) {
        if (r.WriteCount > 0 && faults_.WriteFails()) return kInjectedFault;
        if (r.ReadCount > 0 && faults_.ReadFails()) return kInjectedFault;
        if (address != 0x14 && r.WriteCount > 0) {
            // Sub-address first, then B, C, E from there on.
            unsigned sub = r.WriteData[0];
            for (std::uint16_t i = 1; i < r.WriteCount && sub < 3; ++i, ++sub) tda_[sub] = r.WriteData[i];
            if (r.WriteCount > 1) {
                tdaWritten_ = true;
                memory_.KeepDemodulator(tda_);
            }
        }
        for (std::uint16_t i = 0; i < r.ReadCount; ++i) r.ReadData[i] = 0;
        return 0;
    }

    // The TDA9887 demodulates television at the IF the tuner puts the
    // picture carrier on: B's mode bits not radio, no forced mute, E's video
    // IF the standard's (38.9, 33.9 for L', 45.75 for M and N, 58.75 for
    // NTSC-J). A type without one has nothing to set.
    bool DemodulatorSet() const {
        if (!config_.Type || !tuner_table::TvParams(*config_.Type, config_.Standard).HasTda9887) return true;
        if (!config_.Tda9887Address || !tdaWritten_) return false;
        std::uint8_t vif = 0x08;
        switch (config_.Standard) {
            case tuner_table::TvStandard::Lprime: vif = 0x10; break;
            case tuner_table::TvStandard::M:
            case tuner_table::TvStandard::N: vif = 0x04; break;
            case tuner_table::TvStandard::NtscJ: vif = 0x00; break;
            default: break;
        }
        return (tda_[0] & 0x18) != 0x08 && !(tda_[0] & 0x20) && (tda_[2] & 0x1C) == vif;
    }

    static constexpr std::size_t kProblemsShown = 20;

    SimConfig config_;
    // The picture's carriers: a station marked nopicture locks the tuner and
    // shows noise.
    std::vector<double> pictureCarriers_;
    FaultPlan faults_;
    BusTiming timing_;
    StationModel model_;
    RadioModel radio_;
    const RadioStation* heard_ = nullptr;  // the station whose RDS is on the air, as the tuning chose it
    bool following_ = false;               // the RDS on the air is the tuning's choice
    pll::PllDecoder pll_;
    std::uint8_t tda_[3] = {0, 0, 0};  // the TDA9887's B, C, E
    bool tdaWritten_ = false;
    TransferLog log_;
    TuningMemory memory_;
    RastelSimCounters counters_{};
    Saa6588Model rds_{config_.Rds, config_.Seed, std::chrono::steady_clock::now()};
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

extern "C" __attribute__((visibility("default"))) size_t RastelSimTuning(double* tunedMHz, double* carriersMHz,
                                                                         size_t capacity) {
    return rastel::sim::Tuner().Tuning(tunedMHz, carriersMHz, capacity);
}

extern "C" __attribute__((visibility("default"))) void RastelSimRds(const RastelSimRdsStation* station) {
    rastel::sim::Tuner().TuneRds(station);
}
