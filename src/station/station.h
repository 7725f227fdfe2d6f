#pragma once
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/dialogs.h"
#include "common/report.h"
#include "picture/feed.h"
#include "rds/rds_feed.h"
#include "sound/sound_loop.h"
#include "rastel/sim_tuning.h"
#include "remote/remote_target.h"
#include "station/station_settings.h"
#include "survey/radio_lists.h"
#include "survey/survey.h"
#include "tuning/radio_core.h"
#include "tuning/tuning_core.h"
#include "tuning/view.h"

namespace rastel {

class Bus;
class I2cdll32;
class SerialBus;
class RemoteServer;
namespace driver {
struct SysCalls;
}

// What the station asks of the face it serves, beyond the view and the boxes.
class StationFace {
public:
    virtual ~StationFace() = default;
    // A line for the user, which the face prints under its own name.
    virtual void Say(Severity severity, const std::string& text) = 0;
    // A message box waits for the user: remote commands that act are refused.
    virtual bool InputHeld() const { return false; }
    // Remote commands wait to run, back to back (the window need not poll).
    virtual void CommandsWaiting(bool /*waiting*/) {}

    // Work that lasts, so the face can hold its idle poll and pace its display.
    enum class Work { RemoteCommand, Search, Survey };
    virtual void WorkBegins(Work /*work*/) {}
    virtual void WorkEnds(Work /*work*/) {}
};

// One Rastel for a face: its settings, the bus, the tuning core, the band
// survey and the remote control, for as long as the face lives. Both faces
// act through it, so one set of rules holds for both: a step, a search or a
// survey is refused while a search or survey runs; a remote command that acts
// is refused while a box waits for the user; a band, entry, line or frequency
// that is not there is invalid.
class Station final : public RemoteTarget {
public:
    using Clock = TransferPause::Clock;

    // On the driver the settings name, loaded by OpenBus.
    Station(Dialogs& dialogs, StationSettings settings, Clock clock = std::chrono::steady_clock::now);
    // On a bus of the caller's (tests, benchmarks).
    Station(Bus& bus, Dialogs& dialogs, StationSettings settings = {}, Clock clock = std::chrono::steady_clock::now);
    ~Station() override;
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // The face's view and hooks; nullptr detaches. The core shows through the
    // view from then on.
    void Attach(TuningView* view, StationFace* face);

    const StationSettings& Settings() const { return settings_; }
    Dialogs& MessageBoxes() { return dialogs_; }
    unsigned FailedTransfers() const { return core_.FailedTransfers(); }
    std::uint8_t DevicePort() const { return core_.DevicePort(); }
    // A search runs (the window paces its display for it).
    bool Scanning() const { return core_.Scanning(); }
    bool LastSearchStopped() const { return core_.LastSearchStopped(); }
    bool LastSearchFailed() const { return core_.LastSearchFailed(); }
    bool SurveyRunning() const { return survey_.Running(); }
    // A search or a survey runs.
    bool Busy() const { return core_.Scanning() || survey_.Running() || radioBusy_; }

    // Loads the driver the settings name (a station on a borrowed bus has
    // nothing to load). False, said to the face, when it cannot be used.
    bool OpenBus();
    // The probe; false when no address answered.
    bool FindTuner();
    // "0xC0, 0xC6, 0xC4 or 0xC2": where the probe looks, for messages.
    static std::string ProbeAddresses();

    // The remote control from the settings (Listen= or --listen). Off when
    // they ask for none; Failed, said to the face, when the address cannot
    // be had (or the settings are wrong), with what follows for the face
    // ("running without it") at the end of that line.
    enum class RemoteStart { Off, Listening, Failed };
    RemoteStart StartRemote(const std::string& consequence = {});
    // The settings' warnings, each said once to the face.
    void SaySettingsWarnings() const;
    // Serves a listening socket handed to the program instead; each further
    // one joins the same server (its clients one crowd).
    bool AdoptRemoteSocket(int fd);
    // The port listened on, 0 when none.
    std::uint16_t RemotePort() const;
    // The remote control's own target: the station, each command inside the
    // face's RemoteCommand work.
    RemoteTarget& RemoteControl();

    // Runs an action of the face's on the core: an error escaping from it is
    // shown in a box, never thrown into the face's event loop, and answered
    // as Failed. TransferFailed when a transfer failed on the way.
    template <typename F>
    Outcome Attempt(F&& action) {
        const unsigned failedBefore = core_.FailedTransfers();
        try {
            action();
        } catch (const std::exception& e) {
            dialogs_.ShowError(e.what());
            return Outcome::Failed;
        } catch (...) {
            dialogs_.ShowError("unexpected error");
            return Outcome::Failed;
        }
        return core_.FailedTransfers() != failedBefore ? Outcome::TransferFailed : Outcome::Done;
    }

    // Where no one closes a box (rastelctl): a search, or a survey's search,
    // ends at its kSearchFailures-th failed transfer, with what was found.
    // The remote control's commands end there in any face.
    static constexpr unsigned kSearchFailures = 3;
    void EndWorkOnFailures(bool on) { core_.EndSearchesAfterFailures(on ? kSearchFailures : 0); }

    // The survey's listener while one runs (the survey window, a progress bar).
    void SetSurveyListener(SurveyListener* listener) { surveyListener_ = listener; }
    // A survey of all bands (0) or one; nothing when it is refused. Where a
    // picture is to be had each station gets its picture (the survey holds a
    // lease on it for its length); needPicture, or [Survey] NeedPicture
    // without it, then keeps only stations with a picture. An explicit
    // needPicture with no picture to be had, or a NeedPicture whose picture
    // is lost, ends it with pictureLost said and set: nothing it found is a
    // station list to keep.
    std::optional<SurveyResult> RunSurvey(int band, std::optional<bool> needPicture = std::nullopt);

    // The picture: the simulated card's when the driver is the simulator and
    // [Picture] names no Device=, the capture node otherwise, open while any
    // taker (a face's window or command, a survey) holds a lease on it: the
    // first lease opens the device, the last one let go closes it, and a
    // lease taken while it is open joins it. arrived() is called on the
    // feed's thread at each frame. Nothing, with the reason, said once to the
    // face, when there is no picture to be had. A taker that draws the
    // frames (forScreen) has their screen words made for it.
    std::unique_ptr<PictureLease> LeasePicture(std::function<void()> arrived, std::string& why, bool forScreen = false);
    bool PictureOpen() const { return !feed_.expired(); }
    // How the picture's fields become pictures: [Picture] Deinterlace= until
    // a face chooses another, for the open picture and every later one.
    DeinterlaceMode Deinterlace() const { return deinterlace_; }
    void SetDeinterlace(DeinterlaceMode mode);
    // A picture is to be expected: the simulator, the bridge's own device, or
    // a Device= in [Picture] (not only the default /dev/video0).
    bool PictureConfigured() const;
    // Where the tuner was last sent, for a simulated picture to follow; safe
    // to call on the feed's thread.
    std::function<SimulatedSource::Tuning()> TuningForPicture() const;
    // The picture's shape: [Picture] Aspect= until a face chooses another
    // (the picture window's menu, for as long as the program runs).
    AspectMode PictureAspectMode() const { return aspectMode_; }
    void SetPictureAspectMode(AspectMode mode) { aspectMode_ = mode; }
    // The shape to show this frame in, by the mode and what the broadcast
    // signalled as it came: known where either says one.
    PictureAspect AspectOf(const PictureShot& shot) const { return ShownAspect(aspectMode_, shot.wss); }
    // A command's one frame: where the card's signalling is read and no
    // label is believed yet, the frames until one is (a label holds four
    // frames before it is believed), at most kSignallingFrames more.
    static constexpr int kSignallingFrames = 15;
    static void AwaitSignalling(PictureLease& lease, SharedShot& shot);
    // Another source of frames (tests, benchmarks), made at each opening.
    using PictureSourceMaker = std::function<std::unique_ptr<FrameSource>()>;
    void SetPictureSource(PictureSourceMaker maker) { pictureMaker_ = std::move(maker); }

    // The window's start-up after its own: band 2 (its button, as a click
    // would), the default precision and the channel list.
    void StartUp();
    // What a face's own controls do that no remote command does, each under
    // the same rules. The lists' own picks: the list shows them already.
    Outcome SelectPrecision(int index);  // an entry of the precision list; -1: none
    Outcome SetFastTuning(bool on);
    Outcome SetPllDisabled(bool disabled);
    // What the tuner the settings name has, without a bus: its bands
    // (KernelType, Bands) and its channel list (Channels), for a face that
    // checks a frequency or a channel's name before the bus is opened.
    static TuningState TunerTables(const StationSettings& settings);
    // The tuner in use: a kernel type (nullptr: the FI1216 module) and its
    // television standard. Another standard, for a kernel type: its bands,
    // channel list, IF and demodulator; the FI1216 module has B/G only.
    const TunerType* TunerTypeInUse() const { return core_.TunerTypeInUse(); }
    TvStandard Standard() const { return core_.Standard(); }
    Outcome SetTvStandard(TvStandard standard);
    Outcome TuneToScrollPosition(int position);
    Outcome SelectChannelLine(int line);
    // The next channel of the list up or down from the frequency tuned, as
    // a television's channel keys go (NextChannelLine); Invalid beyond the
    // last.
    Outcome StepChannel(int direction);
    // One idle poll of the status; how long the poller should wait before the
    // next (what is left of the pause after a box).
    std::chrono::milliseconds IdlePoll();
    // The face is closing: a running search or survey ends at its next step.
    void RequestClose() { core_.RequestClose(); }

    // For rastelctl, where each command is a process of its own: the tuner
    // as an earlier one left it (the band that holds bandOf, lastFreq last
    // programmed, -1: not known), the settings that travel with the next
    // message, and the channel table without a tune. Nothing is sent.
    void AssumeTuned(double bandOf, double lastFreq) { core_.AssumeTuned(bandOf, lastFreq); }
    void AssumeSettings(int precision, bool fastTuning, bool pllDisabled) {
        core_.AssumeSettings(precision, fastTuning, pllDisabled);
    }
    void LoadChannelTable() { core_.LoadChannelTable(); }
    // The status byte; nothing when the read failed (said as every failure is).
    std::optional<std::uint8_t> ReadStatus();

    // FM radio, beside television: the tuner's own (a kernel type with FM,
    // over the bus), or the card's radio node (with the V4L2 bridge, or
    // [Radio] Device=). OpenRadio takes it, on the band of [Radio] Band=;
    // false, said to the face, when there is none. While it is open
    // television's own actions are Rejected; CloseRadio tunes television
    // again where it stood. RDS comes with it where the card has a decoder
    // (an SAA6588 beside the tuner, the radio node's blocks).
    bool OpenRadio();
    void CloseRadio();
    // The tuner has an FM radio to open, as far as is known before opening
    // it: a kernel type with FM, or a radio node to look for.
    bool RadioAvailable() const;
    bool RadioOpen() const { return radio_ != nullptr; }
    const RadioBand& RadioBandInUse() const { return settings_.radio.band; }
    // Where the radio was last tuned; nothing before the first tune.
    std::optional<double> RadioFrequency() const;
    // rastelctl: an earlier process left the radio at mhz.
    void AssumeRadioTuned(double mhz);
    // Each Invalid outside the band, Rejected while a search or survey runs,
    // Failed (said to the face) when the tuner failed.
    Outcome RadioTune(double mhz);
    Outcome RadioStep(int steps);  // of 50 kHz, held at the band's ends
    // Up or down to the next station, settled on its centre: found is the
    // station, or nothing when the band's end came first (tuned back where
    // it started). STOP (Stop) ends it: Stopped.
    Outcome RadioSearch(bool up, std::optional<RadioStation>& found);
    // The signal where the radio stands; nothing when the read failed (said).
    std::optional<RadioSignal> RadioSignalNow();
    // The RDS of the station tuned as its decoder trusts it, from the feed's
    // newest read; a lease to follow it (arrived is called on the feed's
    // thread). Nothing, with why, where the radio has no RDS to give.
    std::unique_ptr<RdsLease> LeaseRds(std::function<void()> arrived, std::string& why);
    bool RdsAvailable() const { return rds_ != nullptr; }
    // What the RDS of the station tuned gives within wait (its name, once
    // whole, ends the wait; 0: what the decoder has now). Nothing where the
    // radio has no RDS decoder or is not open.
    std::optional<RdsState> RadioRds(std::chrono::milliseconds wait);
    // Every station of the band, lowest first, each with what its RDS gave
    // within rdsWait of settling on it (its name, once whole, ends the wait);
    // each is handed to found as it is found.
    using RadioFind = rastel::RadioFind;  // the survey room's: its files write it
    Outcome RadioSurvey(std::vector<RadioFind>& stations, std::chrono::milliseconds rdsWait,
                        const std::function<void(const RadioFind&)>& found = {});

    // RemoteTarget: the actions, under the rules above.
    const TuningState& State() const override { return core_.State(); }
    Outcome TuneTo(double mhz) override;
    Outcome PressBandButton(int band) override;
    Outcome Step(StepButton button) override;
    Outcome ChoosePrecision(int index) override;
    Outcome PickChannel(int line) override;
    Outcome Search(int direction) override;
    void Stop() override;
    Outcome Survey(int band, std::vector<SurveyStation>& stations) override;
    bool InputHeld() const override;
    void CommandsWaiting(bool waiting) override;
    // The remote control's radio: its mode switched by OpenRadio and
    // CloseRadio; switched on, the radio is tuned to the band's bottom
    // unless it was tuned before.
    const RadioBand* RadioOffered() const override;
    bool RadioOn() const override { return RadioOpen(); }
    Outcome SwitchRadio(bool on) override;
    std::optional<double> TunedRadio() const override { return RadioFrequency(); }
    Outcome TuneRadio(double mhz) override { return RadioTune(mhz); }
    std::optional<RadioSignal> ReadRadioSignal() override { return RadioSignalNow(); }

private:
    class RelayView;
    class NotingBus;
    class SurveyShots;
    class RemoteSide;
    class Work;
    struct SimTuning;
    void NoteTuning();
    Station(std::unique_ptr<I2cdll32> ownBus, Bus* bus, Dialogs& dialogs, StationSettings settings, Clock clock);
    void Say(Severity severity, const std::string& text) const;

    StationSettings settings_;
    Dialogs& dialogs_;
    std::unique_ptr<I2cdll32> ownBus_;
    std::unique_ptr<RelayView> view_;
    std::unique_ptr<SerialBus> serial_;  // the tuning's and the RDS decoder's polls, one at a time
    std::unique_ptr<NotingBus> bus_;
    StationFace* face_ = nullptr;
    TuningCore core_;
    BandSurvey survey_;
    SurveyListener* surveyListener_ = nullptr;
    std::unique_ptr<RemoteSide> remoteSide_;
    std::unique_ptr<RemoteServer> remote_;
    PictureSourceMaker pictureMaker_;
    RastelSimTuningFunc simEntry_ = nullptr;  // the simulator's, once its bus is open
    std::shared_ptr<SimTuning> simTuning_;  // the frequency the simulator's picture follows
    std::weak_ptr<PictureFeed> feed_;  // open while a lease holds it
    DeinterlaceMode deinterlace_;
    mutable std::string pictureSaid_;  // the last reason said, so each is said once
    AspectMode aspectMode_ = AspectMode::Automatic;

    // The radio, while it is open.
    std::unique_ptr<RadioTuner> radioTuner_;
    std::unique_ptr<RadioCore> radio_;
    std::shared_ptr<RdsFeed> rds_;
    bool radioBusy_ = false;  // a radio search or survey runs
    bool radioStop_ = false;  // STOP asked of it
    std::optional<double> radioLeftAt_;  // rastelctl's --from, for the radio opened next
    // The radio on this tuner, with RDS from this source (nothing: none).
    void UseRadio(std::unique_ptr<RadioTuner> tuner, std::unique_ptr<BlockSource> rds);
    RadioCore::SearchResult RadioSeek(const std::function<RadioCore::SearchResult(const std::function<bool()>&)>& run);
    bool RadioSaidFailure(const std::string& why);
    // STOP during a radio search or survey: it ends at its next step.
    void StopRadio();
    RdsState WaitForName(RdsLease& lease, std::chrono::milliseconds wait);
    void RetuneRds();

    // ---- What the station carries and the listener's mode (station_audio.cpp) ----
public:
    // What the station tuned carries, read now: through the V4L2 bridge from
    // the picture's video node's tuner; the FM radio's from its pilot tone;
    // television over I2C reaches no sound decoder, so Unknown. The first
    // look after a tune sets the listener's mode on the new station, and a
    // mode the station lacks is said, once for that station.
    StationSound SoundNow();
    // The listener's mode: [Sound] Mode= or the last one set; nothing where
    // neither chose one.
    std::optional<SoundMode> ListenerSoundMode() const { return soundMode_; }
    // The mode the card plays, as its driver says; nothing where it is not known.
    std::optional<SoundMode> SoundModePlayed();
    // The listener's mode from now on, kept across stations, and set on the
    // card at once: Failed, said, where the driver refused it or it cannot
    // be set (television over I2C); Invalid, said, for a language on the radio.
    Outcome SetSoundMode(SoundMode mode);
    // Another system than the kernel's for the video node (tests).
    void SetTunerAudioSystem(const driver::SysCalls& sys) { tunerAudioSys_ = sys; }

private:
    VideoTunerAudio* TunerAudio();
    // What the station tuned carries, read and nothing more: the survey's, at each station.
    StationSound SoundHeard();
    bool ApplySoundMode(VideoTunerAudio& audio, VideoTunerAudio::Heard& heard);
    void SayLacking(const VideoTunerAudio::Heard& heard);
    std::string StationWords() const;
    std::optional<SoundMode> soundMode_ = settings_.soundMode;  // settings_ is made first
    bool soundRetuned_ = false;  // a message went to the tuner since the mode was last set
    std::optional<driver::SysCalls> tunerAudioSys_;
    std::unique_ptr<VideoTunerAudio> tunerAudio_;
    bool tunerAudioSaid_ = false;  // why it could not be opened, said once
    bool soundModeUnsetSaid_ = false;
    std::string lackSaid_;  // the station and mode whose lack was said last

    // ---- The card's sound on the speakers (station_sound.cpp) ----
public:
    // A taker's hold on the card's sound (a window, rastelctl listen): the
    // first lease starts the loop from [Sound] Capture= (the ALSA card beside
    // the picture's video node when none is set) to Playback=, the last one
    // let go stops it, and a lease taken while it plays joins it. The mute
    // and the volume are the station's, not a lease's: there is one output,
    // and a window's mute button silences it for every taker.
    class SoundLease {
    public:
        ~SoundLease();
        SoundLease(const SoundLease&) = delete;
        SoundLease& operator=(const SoundLease&) = delete;
        // Why the sound has ended (a device failed or vanished); empty while it plays.
        std::string Lost() const;
        SoundStats Stats() const;
        // The frames the loop plays at, after the devices agreed.
        unsigned Rate() const;

    private:
        friend class Station;
        class Side;
        SoundLease(std::shared_ptr<Side> side, std::function<void()> ended);
        std::shared_ptr<Side> side_;
    };
    // ended is called on the sound's own thread, once, when a device fails
    // or vanishes; the face then calls SoundEnded on its own (ended itself
    // takes and lets go no lease). A lease taken after the end starts the
    // sound anew. Nothing, said
    // once to the face with why, when the sound cannot be had (no card
    // beside the video node, no ALSA, a device another program holds).
    std::unique_ptr<SoundLease> LeaseSound(std::function<void()> ended, std::string& why);
    bool SoundPlaying() const;
    // True once the sound has ended by itself, said to the face once: one
    // line with the device and why, and tuning goes on without it.
    bool SoundEnded();
    void SetSoundMuted(bool muted);
    bool SoundMuted() const { return soundMuted_; }
    void SetSoundVolume(int percent);  // 0 to 100
    int SoundVolume() const;
    // Other devices and another system than ALSA's and the kernel's (tests).
    void SetSoundDevices(PcmOpener opener, const driver::SysCalls* sys, std::string sysfsRoot = "/");

private:
    // Muted from before a tune, a step or a search changes the frequency to
    // after it, the card's own mute too where the bridge reaches one.
    class Hush {
    public:
        explicit Hush(Station& station);
        ~Hush();
        Hush(const Hush&) = delete;
        Hush& operator=(const Hush&) = delete;

    private:
        std::shared_ptr<SoundLease::Side> side_;
    };
    std::weak_ptr<SoundLease::Side> sound_;
    PcmOpener soundOpener_;
    const driver::SysCalls* soundSys_ = nullptr;
    std::string soundRoot_ = "/";
    std::string soundSaid_;  // the last reason said, so each is said once
    bool soundMuted_ = false;
    int soundVolume_ = 100;
    bool soundVolumeSet_ = false;
};

}  // namespace rastel
