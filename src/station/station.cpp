#include "station/station.h"
#include "station/station_parts.h"

#include "tuning/channel_table.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "bus/i2cdll32.h"
#include "bus/serial_bus.h"
#include "common/sys.h"
#include "config/config_file.h"
#include "picture/capture.h"
#include "picture/thumbnail.h"
#include "rastel/sim_tuning.h"
#include "rastel/version.h"
#include "remote_server/remote_server.h"
#include "tuner/tuner.h"

namespace rastel {



// A station's picture for the survey: the first frame taken off the air
// after the tune, once the next one agrees with its class (a real tuner's
// PLL and a decoder's sync may need a frame or two; the simulated picture
// and vivid show the new channel in the first). The face's events run
// meanwhile, as during a search's steps. Made for one survey, with its own
// lease, so each survey counts its frames afresh.
class Station::SurveyShots final : public SurveyPicture {
public:
    SurveyShots(Station& station, std::unique_ptr<PictureLease> lease) : s_(station), lease_(std::move(lease)) {}
    bool Take(SurveyStation& station, std::string& lost) override {
        const auto tuned = std::chrono::steady_clock::now();
        const auto until = tuned + kGiveUp;
        const std::uint64_t before = lease_->Frames();
        std::optional<PictureClass> previous;
        std::uint64_t judged = 0;
        bool anyFrame = false;
        const TuningState& state = s_.core_.State();
        while (std::chrono::steady_clock::now() < until) {
            if (state.StopRequested || state.CloseRequested) return false;
            // A short wait for the next frame, then the face's events.
            if (!lease_->WaitFor(0, std::chrono::milliseconds(2), shot_)) {
                if (std::string why = lease_->Lost(); !why.empty()) return lost = std::move(why), false;
                s_.view_->LetEventsRun();
                continue;
            }
            anyFrame = true;
            // One picture a frame is judged: a frame's two fields carry its one class.
            if (shot_->number == judged) continue;
            judged = shot_->number;
            if (shot_->captured < tuned) continue;
            if (!previous) station.framesToShow = static_cast<int>(shot_->number - before);
            if (previous == shot_->quality.kind) {
                station.pictured = true;
                station.picture = shot_->quality;
                station.thumbnail = Shrunk(shot_->frame, kThumbnailWidth, kThumbnailHeight);
                station.framesWaited = static_cast<int>(shot_->number - before);
                return true;
            }
            previous = shot_->quality.kind;
        }
        // Frames that come but never agree are a picture that will not
        // settle; none at all is a device that has stopped giving them (a
        // driver that drops every buffer), and waiting at each station would
        // only make the survey slow.
        if (!anyFrame) lost = "no frame came from the picture device in " + std::to_string(kGiveUp.count()) + " s";
        return false;
    }

private:
    static constexpr auto kGiveUp = std::chrono::seconds(2);
    static constexpr int kThumbnailWidth = 160, kThumbnailHeight = 120;
    Station& s_;
    std::unique_ptr<PictureLease> lease_;
    SharedShot shot_;
};


// What a remote client reaches: the station's own actions, each as a piece
// of the face's RemoteCommand work, so the window paces its display for it.
class Station::RemoteSide final : public RemoteTarget {
public:
    explicit RemoteSide(Station& station) : s_(station) {}
    const TuningState& State() const override { return s_.State(); }
    Outcome TuneTo(double mhz) override { return Within([&] { return s_.TuneTo(mhz); }); }
    Outcome PressBandButton(int band) override { return Within([&] { return s_.PressBandButton(band); }); }
    Outcome Step(StepButton button) override { return Within([&] { return s_.Step(button); }); }
    Outcome ChoosePrecision(int index) override { return Within([&] { return s_.ChoosePrecision(index); }); }
    Outcome PickChannel(int line) override { return Within([&] { return s_.PickChannel(line); }); }
    Outcome Search(int direction) override { return Within([&] { return s_.Search(direction); }); }
    void Stop() override { s_.Stop(); }
    Outcome Survey(int band, std::vector<SurveyStation>& stations) override {
        return Within([&] { return s_.Survey(band, stations); });
    }
    bool InputHeld() const override { return s_.InputHeld(); }
    void CommandsWaiting(bool waiting) override { s_.CommandsWaiting(waiting); }
    const RadioBand* RadioOffered() const override { return s_.RadioOffered(); }
    bool RadioOn() const override { return s_.RadioOn(); }
    Outcome SwitchRadio(bool on) override { return Within([&] { return s_.SwitchRadio(on); }); }
    std::optional<double> TunedRadio() const override { return s_.TunedRadio(); }
    Outcome TuneRadio(double mhz) override { return Within([&] { return s_.TuneRadio(mhz); }); }
    std::optional<RadioSignal> ReadRadioSignal() override { return s_.ReadRadioSignal(); }

private:
    // No client closes a box: a search or survey it asked for ends at
    // failing transfers, whatever the face does for its own.
    template <typename F>
    Outcome Within(F&& action) {
        const Work work(s_, StationFace::Work::RemoteCommand);
        TuningCore& core = s_.core_;
        const unsigned limit = core.SearchFailureLimit();
        core.EndSearchesAfterFailures(kSearchFailures);
        struct Restore {
            TuningCore& core;
            unsigned limit;
            ~Restore() { core.EndSearchesAfterFailures(limit); }
        } restore{core, limit};
        return action();
    }
    Station& s_;
};

Station::Station(Dialogs& dialogs, StationSettings settings, Clock clock)
    : Station(std::make_unique<I2cdll32>(), nullptr, dialogs, std::move(settings), std::move(clock)) {}

Station::Station(Bus& bus, Dialogs& dialogs, StationSettings settings, Clock clock)
    : Station(nullptr, &bus, dialogs, std::move(settings), std::move(clock)) {}

Station::Station(std::unique_ptr<I2cdll32> ownBus, Bus* bus, Dialogs& dialogs, StationSettings settings, Clock clock)
    : settings_(std::move(settings)),
      dialogs_(dialogs),
      ownBus_(std::move(ownBus)),
      view_(std::make_unique<RelayView>()),
      serial_(std::make_unique<SerialBus>(bus ? *bus : *ownBus_)),
      bus_(std::make_unique<NotingBus>(*serial_, *this)),
      core_(*bus_, *view_, dialogs, std::move(clock)),
      survey_(core_),
      remoteSide_(std::make_unique<RemoteSide>(*this)),
      simTuning_(std::make_shared<SimTuning>()),
      deinterlace_(settings_.picture.deinterlace) {
    core_.SetReporter([this](Severity severity, const std::string& text) { Say(severity, text); });
    aspectMode_ = settings_.picture.aspect;
    core_.UseTunerType(settings_.tuner.type, settings_.tuner.standard);
}

Station::~Station() {
    // The RDS feed's thread polls the bus: it ends before the bus closes.
    if (rds_) rds_->Stop();
    rds_.reset();
    remote_.reset();  // its destructor still tells the target that nothing waits
    if (ownBus_) ownBus_->CloseI2CBus();
}

void Station::Attach(TuningView* view, StationFace* face) {
    view_->to = view;
    face_ = face;
}

void Station::Say(Severity severity, const std::string& text) const {
    if (face_) face_->Say(severity, text);
}

bool Station::OpenBus() {
    if (!ownBus_) return true;
    // The drivers read their own keys from the same file.
    if (settings_.configPath) ::setenv("RASTEL_CONFIG", settings_.configPath->c_str(), 1);
    if (ownBus_->OpenI2CBus(settings_.driver)) {
        // A Device= of the user's own wins over the simulated card: a
        // simulated tuner beside a real decoder. Looked up once: the
        // picture asks for it after every transfer.
        if (!settings_.picture.named) {
            simEntry_ = reinterpret_cast<RastelSimTuningFunc>(ownBus_->Entry(RASTEL_SIM_TUNING_ENTRY));
        }
        return true;
    }
    // Which file the name came from, so that a user with several knows which to mend.
    std::string from;
    switch (settings_.driverFrom) {
        case StationSettings::DriverFrom::CommandLine: from = "given on the command line"; break;
        case StationSettings::DriverFrom::File: from = "I2C= in " + settings_.configPath.value_or(kAtiVideoIni); break;
        case StationSettings::DriverFrom::Default:
            from = settings_.configPath ? "the default: " + *settings_.configPath + " sets no I2C="
                                        : "the default: no ativideo.ini was found";
            break;
    }
    Say(Severity::Error, ownBus_->OpenError() + " (" + from + ")");
    return false;
}

bool Station::FindTuner() { return core_.FindTuner(); }

// What the simulated picture follows: written here after each tune, read on
// the feed's thread at each frame.
struct Station::SimTuning {
    std::mutex mutex;
    SimulatedSource::Tuning now;
};

void Station::NoteTuning() {
    SimulatedSource::Tuning now;
    if (const RastelSimTuningFunc entry = simEntry_) {
        // What the simulator's chip decoded, on this thread, which makes the
        // transfers; the last process may have left it tuned.
        double mhz = 0;
        entry(&mhz, nullptr, 0);
        now = {mhz > 0, mhz};
    } else {
        now = {core_.SentMHz() > 0, core_.SentMHz()};
    }
    const std::lock_guard lock(simTuning_->mutex);
    simTuning_->now = now;
}

std::function<SimulatedSource::Tuning()> Station::TuningForPicture() const {
    return [cell = simTuning_] {
        const std::lock_guard lock(cell->mutex);
        return cell->now;
    };
}

bool Station::PictureConfigured() const {
    return pictureMaker_ || settings_.picture.named || simEntry_;
}

std::unique_ptr<PictureLease> Station::LeasePicture(std::function<void()> arrived, std::string& why, bool forScreen) {
    if (std::shared_ptr<PictureFeed> open = feed_.lock()) {
        return std::make_unique<PictureLease>(std::move(open), std::move(arrived), forScreen);
    }
    std::unique_ptr<FrameSource> source;
    if (pictureMaker_) {
        source = pictureMaker_();
    } else if (const RastelSimTuningFunc simEntry = simEntry_) {
        std::vector<double> carriers(simEntry(nullptr, nullptr, 0));
        simEntry(nullptr, carriers.data(), carriers.size());
        source = std::make_unique<SimulatedSource>(std::move(carriers), TuningForPicture());
    } else {
        Capture::Settings capture;
        capture.device = settings_.picture.device;
        capture.input = settings_.picture.input;
        capture.standard = settings_.picture.standard ? settings_.picture.standard : V4L2_STD_PAL_BG;
        // The broadcast's signalling where the card gives it; a card without
        // a VBI node shows its picture at the decoder's own aspect.
        std::string noVbi;
        capture.vbiDevice = settings_.picture.vbiDevice ? *settings_.picture.vbiDevice
                                                        : FindVbiNode(driver::RealSysCalls(), "/", capture.device, noVbi);
        source = std::make_unique<CaptureSource>(driver::RealSysCalls(), std::move(capture));
    }
    auto feed = std::make_shared<PictureFeed>(std::move(source));
    feed->SetDeinterlace(deinterlace_);
    feed_ = feed;
    NoteTuning();
    if (!feed->Start(nullptr, why)) {
        feed_.reset();
        if (why != pictureSaid_) Say(Severity::Warning, "no picture: " + why);
        pictureSaid_ = why;
        return nullptr;
    }
    pictureSaid_.clear();
    return std::make_unique<PictureLease>(std::move(feed), std::move(arrived), forScreen);
}

void Station::AwaitSignalling(PictureLease& lease, SharedShot& shot) {
    if (!shot) return;
    const std::uint64_t until = shot->number + kSignallingFrames;
    while (shot->signalling && !shot->wss && shot->number < until && lease.Lost().empty()) {
        if (!lease.WaitFor(shot->number + 1, std::chrono::milliseconds(500), shot)) break;
    }
}

void Station::SetDeinterlace(DeinterlaceMode mode) {
    deinterlace_ = mode;
    if (std::shared_ptr<PictureFeed> open = feed_.lock()) open->SetDeinterlace(mode);
}

std::string Station::ProbeAddresses() {
    std::string text;
    for (std::size_t i = 0; i < kProbeOrder.size(); ++i) {
        if (i) text += i + 1 == kProbeOrder.size() ? " or " : ", ";
        text += "0x" + ByteToHex(kProbeOrder[i]);
    }
    return text;
}

void Station::SaySettingsWarnings() const {
    for (const std::string& warning : settings_.warnings) Say(Severity::Warning, warning);
}

Station::RemoteStart Station::StartRemote(const std::string& consequence) {
    const std::string after = consequence.empty() ? "" : "; " + consequence;
    if (!settings_.remoteError.empty()) {
        Say(Severity::Error, "remote control: " + settings_.remoteError + after);
        return RemoteStart::Failed;
    }
    if (!settings_.remote) return RemoteStart::Off;
    const std::string& host = settings_.remote->host;
    if (host != "127.0.0.1" && host != "::1" && host.rfind("127.", 0) != 0) {
        // As rigctld's own manual warns of itself.
        Say(Severity::Warning, "remote control: " + host +
                                   " is reachable from other machines, and the remote control has no authentication: "
                                   "AllowedHosts is its only guard. From another machine, use an SSH tunnel to "
                                   "127.0.0.1 instead (see rastelctl(1))");
    }
    remote_ = std::make_unique<RemoteServer>(*remoteSide_, *settings_.remote, RASTEL_VERSION,
                                             [this](Severity severity, const std::string& text) { Say(severity, text); });
    if (remote_->Listen()) return RemoteStart::Listening;
    Say(Severity::Error, "remote control: " + remote_->ListenError() + after);
    remote_.reset();
    return RemoteStart::Failed;
}

bool Station::AdoptRemoteSocket(int fd) {
    if (remote_) return remote_->Adopt(fd);  // the next of several handed over
    RemoteSettings settings = settings_.remote.value_or(RemoteSettings{});
    auto server = std::make_unique<RemoteServer>(*remoteSide_, settings, RASTEL_VERSION,
                                                 [this](Severity severity, const std::string& text) { Say(severity, text); });
    if (!server->Adopt(fd)) return false;
    remote_ = std::move(server);
    return true;
}

std::uint16_t Station::RemotePort() const { return remote_ ? remote_->Port() : 0; }

RemoteTarget& Station::RemoteControl() { return *remoteSide_; }

RemoteTarget::Outcome Station::TuneTo(double mhz) {
    if (radio_) return Outcome::Rejected;  // television's actions wait for the radio to close
    const TuningState& s = core_.State();
    if (!(mhz >= s.Lowest() && mhz <= s.Highest())) return Outcome::Invalid;  // NaN fails here too
    const Hush hush(*this);  // the frequency changes
    return Attempt([&] { core_.TuneAcrossBands(mhz); });
}

RemoteTarget::Outcome Station::PressBandButton(int band) {
    if (radio_) return Outcome::Rejected;
    if (band < 1 || band > static_cast<int>(kBands.size())) return Outcome::Invalid;
    const Hush hush(*this);  // the frequency changes
    return Attempt([&] { core_.PressBandButton(band); });
}

RemoteTarget::Outcome Station::Step(StepButton button) {
    if (radio_) return Outcome::Rejected;
    if (Busy()) return Outcome::Rejected;  // the step buttons are disabled during a search
    const Hush hush(*this);  // the frequency changes
    return Attempt([&] { core_.PressStepButton(button); });
}

RemoteTarget::Outcome Station::ChoosePrecision(int index) {
    if (index < 0 || index >= static_cast<int>(kTuningSteps.size())) return Outcome::Invalid;
    if (core_.TunerTypeInUse() && index != kDefaultPrecision) return Outcome::Invalid;  // the kernel's 62.5 kHz only
    return Attempt([&] {
        view_->ShowPrecision(index);  // the list shows the entry, as the user's pick leaves it
        core_.SetPrecision(index);
    });
}

RemoteTarget::Outcome Station::PickChannel(int line) {
    if (radio_) return Outcome::Rejected;
    if (line < 1 || line > core_.State().ChannelCount) return Outcome::Invalid;
    const Hush hush(*this);  // the frequency changes
    return Attempt([&] {
        core_.PickChannel(line);
        view_->ShowChannel(line);  // the list keeps the line picked, not the first on that carrier
    });
}

RemoteTarget::Outcome Station::Search(int direction) {
    if (Busy() || radio_) return Outcome::Rejected;
    const Work work(*this, StationFace::Work::Search);
    const Hush hush(*this);  // the frequency changes
    Outcome outcome = Attempt([&] {
        if (direction > 0) {
            core_.SearchUp();
        } else {
            core_.SearchDown();
        }
    });
    if (outcome == Outcome::Done && core_.LastSearchStopped()) outcome = Outcome::Stopped;
    return outcome;
}

void Station::StartUp() {
    const Hush hush(*this);  // the frequency changes
    (void)Attempt([&] { core_.StartUp(); });
}

// The lists' picks go to the core as they come: the core itself knows what
// a line or an entry that is none means, as the window's list sends it.
RemoteTarget::Outcome Station::SelectPrecision(int index) {
    if (core_.TunerTypeInUse() && index != kDefaultPrecision) return Outcome::Invalid;  // the kernel's 62.5 kHz only
    return Attempt([&] { core_.SetPrecision(index); });
}

// The fast-tuning and PLL switch-off bits are the FI1216's own: a kernel
// type's message has neither.
RemoteTarget::Outcome Station::SetFastTuning(bool on) {
    if (core_.TunerTypeInUse() && on) return Outcome::Invalid;
    return Attempt([&] { core_.SetFastTuning(on); });
}

RemoteTarget::Outcome Station::SetPllDisabled(bool disabled) {
    if (core_.TunerTypeInUse() && disabled) return Outcome::Invalid;
    return Attempt([&] { core_.SetPllDisabled(disabled); });
}

TuningState Station::TunerTables(const StationSettings& settings) {
    TuningState tables;
    if (const TunerType* type = settings.tuner.type) {
        tables.KernelType = type;
        tables.Bands = BandsForType(*type, settings.tuner.standard);
        BuildChannelTable(tables, ChannelPlanFor(settings.tuner.standard));
    } else {
        BuildChannelTable(tables);
    }
    return tables;
}

RemoteTarget::Outcome Station::SetTvStandard(TvStandard standard) {
    if (!core_.TunerTypeInUse()) return standard == TvStandard::BG ? Outcome::Done : Outcome::Invalid;
    if (Busy()) return Outcome::Rejected;
    const Hush hush(*this);  // the frequency changes
    return Attempt([&] { core_.SetStandard(standard); });
}

RemoteTarget::Outcome Station::TuneToScrollPosition(int position) {
    const Hush hush(*this);  // the frequency changes
    return Attempt([&] { core_.TuneToScrollPosition(position); });
}

RemoteTarget::Outcome Station::SelectChannelLine(int line) {
    const Hush hush(*this);  // the frequency changes
    return Attempt([&] { core_.PickChannel(line); });
}

RemoteTarget::Outcome Station::StepChannel(int direction) {
    if (radio_) return Outcome::Rejected;
    const TuningState& s = core_.State();
    const int line = NextChannelLine(s, s.LastFreq > 0 ? s.LastFreq : s.LowFreq, direction);
    // Across the bands, as a tune to its frequency goes: the list's own pick
    // stays within the band shown.
    return line > 0 ? TuneTo(s.Channels[line].Freq) : Outcome::Invalid;
}

std::chrono::milliseconds Station::IdlePoll() {
    std::chrono::milliseconds wait{0};
    // In radio mode the status byte is the FM signal, not the AFC window:
    // the radio's own face reads it.
    if (radio_) return std::chrono::milliseconds(100);
    (void)Attempt([&] { wait = core_.AppIdle(); });
    return wait;
}

std::optional<std::uint8_t> Station::ReadStatus() {
    const unsigned failedBefore = core_.FailedTransfers();
    std::uint8_t byte = 0;
    if (Attempt([&] { byte = core_.ReadStatus(); }) != Outcome::Done || core_.FailedTransfers() != failedBefore) {
        return std::nullopt;
    }
    return byte;
}

void Station::Stop() {
    if (radioBusy_) return StopRadio();
    if (Busy()) Attempt([&] { core_.Stop(); });
}

std::optional<SurveyResult> Station::RunSurvey(int band, std::optional<bool> needPicture) {
    if (Busy() || radio_ || band < 0 || band > static_cast<int>(kBands.size())) return std::nullopt;
    const Work work(*this, StationFace::Work::Survey);
    SurveyResult result;
    SurveyOptions options;
    std::unique_ptr<SurveyShots> shots;
    // Asked for on the command line, the picture must be had; from the
    // settings, only where one is to be had.
    const bool need = needPicture.value_or(settings_.needPicture && PictureConfigured());
    if (PictureConfigured()) {
        std::string why;  // said by LeasePicture, once
        if (std::unique_ptr<PictureLease> lease = LeasePicture(nullptr, why)) {
            shots = std::make_unique<SurveyShots>(*this, std::move(lease));
            options.picture = shots.get();
            options.needPicture = need;
        } else {
            result.pictureLost = why;
        }
    } else {
        result.pictureLost = "no picture device is set: set Device= in [Picture] of " +
                             settings_.configPath.value_or("~/.config/" + std::string(kAtiVideoIni));
    }
    if (need && !options.picture) {
        // Without a picture every carrier would be filed, the very list the
        // user asked not to have.
        result.needPicture = true;
        if (!PictureConfigured()) Say(Severity::Error, "no picture: " + result.pictureLost);
        // The window's survey shows why, and is ready for the next.
        if (SurveyListener* const listener = surveyListener_) {
            try {
                listener->SurveyFinished(result);
            } catch (const std::exception& e) {
                dialogs_.ShowError(e.what());
            }
        }
        return result;
    }
    options.sound = [this] { return std::string(SoundName(SoundHeard())); };  // station_audio.cpp
    {
        const Hush hush(*this);  // the frequency changes
        result = survey_.Sweep(band, surveyListener_, options);
    }
    if (!result.error.empty()) dialogs_.ShowError(result.error);
    if (!result.pictureLost.empty()) {
        Say(need ? Severity::Error : Severity::Warning,
            "the picture was lost during the survey: " + result.pictureLost +
                (need ? "" : "; the stations after it have no picture"));
    }
    return result;
}

RemoteTarget::Outcome Station::Survey(int band, std::vector<SurveyStation>& stations) {
    if (band < 0 || band > static_cast<int>(kBands.size())) return Outcome::Invalid;
    const unsigned failedBefore = core_.FailedTransfers();
    const std::optional<SurveyResult> result = RunSurvey(band);
    if (!result) return Outcome::Rejected;
    if (!result->error.empty() || result->PictureNeededButLost()) return Outcome::Failed;
    stations = result->stations;
    if (core_.FailedTransfers() != failedBefore) return Outcome::TransferFailed;
    return result->stopped ? Outcome::Stopped : Outcome::Done;
}

bool Station::InputHeld() const { return face_ && face_->InputHeld(); }

void Station::CommandsWaiting(bool waiting) {
    if (face_) face_->CommandsWaiting(waiting);
}

}  // namespace rastel
