// The station's FM radio: which way it reaches the tuner, its RDS, and its
// actions under the same rules as television's.
#include <chrono>
#include <cmath>

#include "bus/serial_bus.h"
#include "radio/radio_node_tuner.h"
#include "rds/radio_node.h"
#include "rds/saa6588.h"
#include "station/station.h"
#include "station/station_parts.h"
#include "tuner/radio.h"
#include "tuning/radio_i2c.h"

namespace rastel {

namespace {

std::string TypeText(const TunerType& type) {
    return std::string(type.Name) + " (kernel type " + std::to_string(type.Number) + ")";
}

// The card's radio node as the radio's tuner: where the kernel drives the
// card, G_TUNER gives signal, AFC and stereo, which no status byte carries.
class NodeRadio final : public RadioTuner {
public:
    NodeRadio(std::function<void(const std::string&)> note) : node_(driver::RealSysCalls()), note_(std::move(note)) {}
    RadioNodeTuner& Node() { return node_; }

    bool Tune(double mhz, std::string& why) override {
        std::uint64_t took = 0;
        why.clear();
        if (!node_.Tune(static_cast<std::uint64_t>(std::llround(mhz * 1e6)), took, why)) return Failed(why);
        if (!why.empty()) note_(why);  // the driver moved it: said once
        return true;
    }
    std::optional<RadioSignal> Read(std::string& why) override {
        RadioNodeTuner::Signal heard;
        why.clear();
        if (!node_.Hear(heard, why)) return Failed(why), std::nullopt;
        RadioSignal signal;
        signal.Percent = static_cast<int>((static_cast<long>(heard.Strength) * 100 + 32767) / 65535);
        signal.Stereo = heard.Stereo;
        // V4L2 gives no unit for the AFC; the radio drivers that report one
        // (vivid among them) give the offset in the tuner's own units, 62.5 Hz
        // for a tuner with fine units. Only its sign and size matter to the
        // search.
        const double unitKHz = node_.What().FineUnits ? 0.0625 : 62.5;
        signal.AfcKHz = heard.Afc * unitKHz;
        return signal;
    }

private:
    // The node says a failure once; each failure here still needs its why.
    bool Failed(std::string& why) {
        if (why.empty()) {
            why = last_;
        } else {
            last_ = why;
        }
        return false;
    }

    RadioNodeTuner node_;
    std::function<void(const std::string&)> note_;
    std::string last_;
};

}  // namespace

bool Station::OpenRadio() {
    if (radio_) return true;
    if (Busy()) return false;
    // The card's radio node: named in [Radio], or beside the picture's video
    // node when the kernel drives the card (the V4L2 bridge).
    if (settings_.radio.device || settings_.driver == "librastel-v4l2.so") {
        std::string why;
        const std::string device = FindRadioNode(driver::RealSysCalls(), "/", settings_.radio.device.value_or(""),
                                                 settings_.picture.device, why);
        if (device.empty()) {
            Say(Severity::Error, "no FM radio: " + why);
            return false;
        }
        auto tuner = std::make_unique<NodeRadio>([this](const std::string& note) { Say(Severity::Warning, note); });
        if (!tuner->Node().Open(device, why)) {
            Say(Severity::Error, "no FM radio: " + why);
            return false;
        }
        const bool blocks = tuner->Node().What().RdsBlocks;
        UseRadio(std::move(tuner),
                 blocks ? std::make_unique<RadioNodeSource>(driver::RealSysCalls(), device) : nullptr);
        return true;
    }
    const TunerType* type = core_.TunerTypeInUse();
    if (!type) {
        Say(Severity::Error,
            "the FI1216 module has no FM radio; set Type= in [Tuner] to the card's tuner if it has one "
            "(rastelctl tuners lists the kernel's types with FM)");
        return false;
    }
    if (!HasRadio(*type)) {
        Say(Severity::Error, "the tuner, " + TypeText(*type) + ", has no FM radio");
        return false;
    }
    // The SAA6588 beside the tuner, polled on the feed's own thread through
    // the serial bus; a card without one has radio without names.
    UseRadio(std::make_unique<I2cRadio>(*bus_, core_.RadioSide()),
             FindSaa6588(*serial_) ? std::make_unique<Saa6588Source>(*serial_) : nullptr);
    return true;
}

void Station::UseRadio(std::unique_ptr<RadioTuner> tuner, std::unique_ptr<BlockSource> rds) {
    radioTuner_ = std::move(tuner);
    radio_ = std::make_unique<RadioCore>(*radioTuner_, settings_.radio.band);
    if (radioLeftAt_ && radio_->InBand(*radioLeftAt_)) radio_->AssumeTuned(*radioLeftAt_);
    if (!rds) return;
    auto feed = std::make_shared<RdsFeed>(std::move(rds));
    std::string why;
    if (feed->Start({}, why)) {
        rds_ = std::move(feed);
    } else {
        Say(Severity::Warning, "no RDS: " + why);
    }
}

void Station::CloseRadio() {
    if (!radio_ || Busy()) return;
    if (rds_) rds_->Stop();
    rds_.reset();
    radio_.reset();
    radioTuner_.reset();
    const Hush hush(*this);  // the frequency changes
    (void)Attempt([&] { core_.RetuneTelevision(); });
}

std::optional<double> Station::RadioFrequency() const { return radio_ ? radio_->Frequency() : std::nullopt; }

void Station::AssumeRadioTuned(double mhz) {
    radioLeftAt_ = mhz;
    if (radio_ && radio_->InBand(mhz)) radio_->AssumeTuned(mhz);
}

bool Station::RadioSaidFailure(const std::string& why) {
    Say(Severity::Error, why);
    return true;
}

void Station::RetuneRds() {
    if (rds_) rds_->Retune();
}

RemoteTarget::Outcome Station::RadioTune(double mhz) {
    if (!radio_ || !radio_->InBand(mhz)) return Outcome::Invalid;
    if (Busy()) return Outcome::Rejected;
    const Hush hush(*this);  // the frequency changes
    std::string why;
    if (!radio_->TuneTo(mhz, why)) return RadioSaidFailure(why), Outcome::Failed;
    RetuneRds();
    return Outcome::Done;
}

RemoteTarget::Outcome Station::RadioStep(int steps) {
    if (!radio_) return Outcome::Invalid;
    if (Busy()) return Outcome::Rejected;
    const Hush hush(*this);  // the frequency changes
    std::string why;
    if (!radio_->Step(steps, why)) return RadioSaidFailure(why), Outcome::Failed;
    RetuneRds();
    return Outcome::Done;
}

RadioCore::SearchResult Station::RadioSeek(
    const std::function<RadioCore::SearchResult(const std::function<bool()>&)>& run) {
    radioBusy_ = true;
    radioStop_ = false;
    struct Done {
        bool& busy;
        ~Done() { busy = false; }
    } done{radioBusy_};
    // Between two steps the face's events run (its STOP, a remote command's
    // refusal); the closing window ends it too.
    const auto keepGoing = [this] {
        view_->LetEventsRun();
        return !radioStop_ && !core_.State().CloseRequested;
    };
    return run(keepGoing);
}

// Asked between two steps (the face's STOP, its window closing): the search
// or survey sees it before its next step.
void Station::StopRadio() { radioStop_ = true; }

RemoteTarget::Outcome Station::RadioSearch(bool up, std::optional<RadioStation>& found) {
    found.reset();
    if (!radio_) return Outcome::Invalid;
    if (Busy()) return Outcome::Rejected;
    const Work work(*this, StationFace::Work::Search);
    const Hush hush(*this);  // the frequency changes
    const RadioCore::SearchResult r = RadioSeek([&](const auto& keepGoing) { return radio_->Search(up, keepGoing); });
    RetuneRds();
    switch (r.End) {
        case RadioCore::SearchEnd::Found: found = r.Station; return Outcome::Done;
        case RadioCore::SearchEnd::BandEnd: return Outcome::Done;
        case RadioCore::SearchEnd::Stopped: return Outcome::Stopped;
        case RadioCore::SearchEnd::Failed: break;
    }
    RadioSaidFailure(r.Why);
    return Outcome::Failed;
}

std::optional<RadioSignal> Station::RadioSignalNow() {
    if (!radio_) return std::nullopt;
    std::string why;
    std::optional<RadioSignal> signal = radio_->Read(why);
    if (!signal) RadioSaidFailure(why);
    return signal;
}

std::unique_ptr<RdsLease> Station::LeaseRds(std::function<void()> arrived, std::string& why) {
    if (!radio_) {
        why = "the radio is not on";
        return nullptr;
    }
    if (!rds_) {
        why = "no RDS decoder answered beside the tuner";
        return nullptr;
    }
    return std::make_unique<RdsLease>(rds_, std::move(arrived));
}

// The wait ends as soon as the name is whole; meanwhile the face's events
// run (its STOP, Ctrl-C).
RdsState Station::WaitForName(RdsLease& lease, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    // What the decoder trusts already (a lease sees only what comes after it
    // began), then each shot that follows.
    SharedRds shot;
    RdsState state;
    if (SharedRds now; rds_ && rds_->Latest(now)) state = now->state;
    while (!state.psComplete && !radioStop_ && !core_.State().CloseRequested && std::chrono::steady_clock::now() < until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (lease.WaitFor(0, std::min(left, std::chrono::milliseconds(50)), shot)) state = shot->state;
        view_->LetEventsRun();
    }
    return state;
}

std::optional<RdsState> Station::RadioRds(std::chrono::milliseconds wait) {
    if (!radio_ || !rds_) return std::nullopt;
    RdsLease lease(rds_, {});
    return WaitForName(lease, wait);
}

bool Station::RadioAvailable() const {
    // A radio node is known only once it is looked for: one that is
    // configured counts, and its opening says what is wrong with it.
    if (settings_.radio.device || settings_.driver == "librastel-v4l2.so") return true;
    const TunerType* type = core_.TunerTypeInUse();
    return type && HasRadio(*type);
}

const RadioBand* Station::RadioOffered() const { return RadioAvailable() ? &settings_.radio.band : nullptr; }

RemoteTarget::Outcome Station::SwitchRadio(bool on) {
    if (on == RadioOpen()) return Outcome::Done;
    if (Busy()) return Outcome::Rejected;
    if (!on) {
        CloseRadio();
        return Outcome::Done;
    }
    if (!RadioAvailable()) return Outcome::Invalid;
    if (!OpenRadio()) return Outcome::Failed;
    // The radio's own frequency from then on: the mode's get answers it.
    if (!RadioFrequency()) return RadioTune(settings_.radio.band.Low);
    return Outcome::Done;
}

RemoteTarget::Outcome Station::RadioSurvey(std::vector<RadioFind>& stations, std::chrono::milliseconds rdsWait,
                                           const std::function<void(const RadioFind&)>& found) {
    if (!radio_) return Outcome::Invalid;
    if (Busy()) return Outcome::Rejected;
    const Work work(*this, StationFace::Work::Survey);
    const Hush hush(*this);  // the frequency changes
    std::string ignored;
    std::unique_ptr<RdsLease> lease = rds_ ? std::make_unique<RdsLease>(rds_, std::function<void()>{}) : nullptr;
    const RadioCore::SearchResult r = RadioSeek([&](const auto& keepGoing) {
        std::vector<RadioStation> all;
        return radio_->Survey(all, keepGoing, [&](const RadioStation& station) {
            RadioFind find{station, std::nullopt};
            if (lease) {
                // The name of this station only: what came before the retune
                // is another's.
                RetuneRds();
                find.Rds = WaitForName(*lease, rdsWait);
            }
            stations.push_back(find);
            if (found) found(find);
        });
    });
    RetuneRds();
    switch (r.End) {
        case RadioCore::SearchEnd::Found:
        case RadioCore::SearchEnd::BandEnd: return Outcome::Done;
        case RadioCore::SearchEnd::Stopped: return Outcome::Stopped;
        case RadioCore::SearchEnd::Failed: break;
    }
    RadioSaidFailure(r.Why);
    return Outcome::Failed;
}

}  // namespace rastel
