// What the station carries and the mode the listener hears it in: through
// the V4L2 bridge the card's own tuner says and plays it; the FM radio hears
// its pilot tone; over I2C television's sound decoder is out of reach.
#include <cmath>
#include <cstdlib>

#include "common/format_freq.h"
#include "station/station.h"
#include "station/station_parts.h"

namespace rastel {

namespace {

// True only when the I2C driver setting names the V4L2 bridge library exactly; with any other
// driver the card's sound decoder cannot be reached, so every television sound path below gives
// up.
bool ThroughBridge(const StationSettings& settings) { return settings.driver == "librastel-v4l2.so"; }

}  // namespace

// Opens the tuner's audio on the picture's video node at first use and keeps it, using the
// injected system calls if there are any. A failed open is warned about once but caches nothing,
// so each later call tries again.
VideoTunerAudio* Station::TunerAudio() {
    if (!ThroughBridge(settings_)) return nullptr;
    if (tunerAudio_) return tunerAudio_.get();
    auto audio = std::make_unique<VideoTunerAudio>(tunerAudioSys_.value_or(driver::RealSysCalls()));
    std::string why;
    if (!audio->Open(settings_.picture.device, why)) {
        if (!tunerAudioSaid_) Say(Severity::Warning, "sound: " + why);
        tunerAudioSaid_ = true;
        return nullptr;
    }
    tunerAudio_ = std::move(audio);
    return tunerAudio_.get();
}

std::string Station::StationWords() const {
    const TuningState& s = core_.State();
    // The last measured frequency is preferred; a negative one means none, and the frequency sent
    // is used instead.
    const double mhz = s.LastFreq >= 0 ? s.LastFreq : core_.SentMHz();
    std::string channel;
    int offsetKhz = 0;
    NearestChannel(s, mhz, channel, offsetKhz);
    const std::string freq = FormatFreq(mhz) + " MHz";
    // The channel is named only within 500 kHz of it: an offset of 300 kHz gives the channel with
    // the frequency in brackets, 600 kHz the frequency alone.
    return !channel.empty() && std::abs(offsetKhz) <= 500 ? channel + " (" + freq + ")" : freq;
}

void Station::SayLacking(const VideoTunerAudio::Heard& heard) {
    if (!soundMode_ || heard.Sound == StationSound::Unknown || heard.Subchans.Has(*soundMode_)) return;
    const std::string where = StationWords();
    // Station and mode together form the key, so one station lacking one mode is warned about
    // once; SetSoundMode clears it so that a new choice is said again.
    const std::string key = where + "/" + SoundModeName(*soundMode_);
    if (key == lackSaid_) return;
    lackSaid_ = key;
    Say(Severity::Warning, "sound: " + where + " carries " + SoundName(heard.Sound) + ", no " +
                               SoundModeName(*soundMode_) + "; " + SoundModeName(*soundMode_) +
                               " stays chosen for the stations that carry it");
}

// Clears the retune flag first, so the mode is pushed once per retune. The audmode the driver kept
// is written back into heard, so callers judge by what actually plays; a reason given on success
// is only a warning.
bool Station::ApplySoundMode(VideoTunerAudio& audio, VideoTunerAudio::Heard& heard) {
    soundRetuned_ = false;
    std::uint32_t kept = 0;
    std::string why;
    if (!audio.SetAudmode(AudmodeFor(*soundMode_, heard.Subchans), kept, why)) {
        if (!why.empty()) Say(Severity::Error, "sound: " + why);
        return false;
    }
    if (!why.empty()) Say(Severity::Warning, "sound: " + why);
    heard.Audmode = kept;
    return true;
}

StationSound Station::SoundNow() {
    if (radio_) {
        const std::optional<RadioSignal> signal = RadioSignalNow();
        if (!signal) return StationSound::Unknown;
        return signal->Stereo ? StationSound::Stereo : StationSound::Mono;
    }
    VideoTunerAudio* audio = TunerAudio();
    if (!audio) return StationSound::Unknown;
    VideoTunerAudio::Heard heard;
    std::string why;
    if (!audio->Hear(heard, why)) {
        if (!why.empty()) Say(Severity::Warning, "sound: " + why);
        return StationSound::Unknown;
    }
    // NotingBus raises soundRetuned_ on every I2C write, so after tuning the listener's mode is
    // pushed to the new station here; a failure is ignored and the sound is still reported.
    if (soundMode_ && soundRetuned_) (void)ApplySoundMode(*audio, heard);
    SayLacking(heard);
    return heard.Sound;
}

StationSound Station::SoundHeard() {
    VideoTunerAudio* audio = TunerAudio();
    VideoTunerAudio::Heard heard;
    std::string why;
    if (!audio) return StationSound::Unknown;
    if (!audio->Hear(heard, why)) {
        if (!why.empty()) Say(Severity::Warning, "sound: " + why);  // once
        return StationSound::Unknown;
    }
    return heard.Sound;
}

std::optional<SoundMode> Station::SoundModePlayed() {
    if (radio_) return std::nullopt;
    VideoTunerAudio* audio = TunerAudio();
    VideoTunerAudio::Heard heard;
    std::string why;
    if (!audio || !audio->Hear(heard, why)) {
        if (!why.empty()) Say(Severity::Warning, "sound: " + why);
        return std::nullopt;
    }
    // Maps the driver's current audmode back to a listener's mode.
    return ModeOfAudmode(heard.Audmode);
}

RemoteTarget::Outcome Station::SetSoundMode(SoundMode mode) {
    if (radio_) {
        // FM carries one programme: mono or its stereo.
        if (mode != SoundMode::Auto && mode != SoundMode::Mono && mode != SoundMode::Stereo) {
            Say(Severity::Error, std::string("sound: the FM radio has no ") + SoundModeName(mode) +
                                     ": it carries mono or stereo");
            return Outcome::Invalid;
        }
        soundMode_ = mode;
        return Outcome::Done;
    }
    // Kept before anything is tried, so the mode stays chosen even when this call fails, and a
    // later retune pushes it again.
    soundMode_ = mode;
    lackSaid_.clear();
    VideoTunerAudio* audio = TunerAudio();
    if (!audio) {
        if (!ThroughBridge(settings_) && !soundModeUnsetSaid_) {
            Say(Severity::Error, std::string("sound: ") + SoundModeName(mode) +
                                     " cannot be set over I2C: the card's sound decoder is reached only through "
                                     "the V4L2 bridge (I2C=librastel-v4l2.so)");
        }
        soundModeUnsetSaid_ = true;
        return Outcome::Failed;
    }
    VideoTunerAudio::Heard heard;
    std::string why;
    if (!audio->Hear(heard, why)) {
        Say(Severity::Error, "sound: " + (why.empty() ? audio->Device() + ": cannot read its tuner" : why));
        return Outcome::Failed;
    }
    if (!ApplySoundMode(*audio, heard)) return Outcome::Failed;
    SayLacking(heard);
    // Auto is done whatever the card picked; any other mode only when the kept audmode maps back
    // to exactly that mode.
    return ModeOfAudmode(heard.Audmode) == mode || mode == SoundMode::Auto ? Outcome::Done : Outcome::Failed;
}

}  // namespace rastel
