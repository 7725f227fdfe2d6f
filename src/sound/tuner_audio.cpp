/*
 * Maps a V4L2 tuner's sound to names and listener modes, and drives the tuner through
 * VIDIOC_G_TUNER and VIDIOC_S_TUNER. One table serves both directions of the name lookup.
 * Subchannels decodes rxsubchans into what the station carries and which modes have content, while
 * AudmodeFor and ModeOfAudmode convert between listener modes and V4L2 audmodes. VideoTunerAudio
 * opens the node through the SysCalls seam and checks that it has an analog television tuner; each
 * later Hear or SetAudmode reads the tuner afresh. Failures pass through Fail, which prefixes the
 * device name and, for a named kind, reports only the first occurrence after each Open.
 */
#include "sound/tuner_audio.h"

#include <fcntl.h>
#include <linux/videodev2.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace rastel {

namespace {

struct ModeName {
    SoundMode mode;
    const char* name;
};
// Both SoundModeName and SoundModeNamed search this table, so a name added here works in both
// directions.
constexpr std::array<ModeName, 6> kModes{{{SoundMode::Auto, "auto"},
                                          {SoundMode::Mono, "mono"},
                                          {SoundMode::Stereo, "stereo"},
                                          {SoundMode::Lang1, "lang1"},
                                          {SoundMode::Lang2, "lang2"},
                                          {SoundMode::Both, "both"}}};

// ENODEV gets its own wording; every other code uses strerror's text.
std::string ErrnoText(int err) { return err == ENODEV ? std::string("the device is gone") : std::strerror(err); }

std::uint32_t DeviceCaps(const v4l2_capability& cap) {
    // device_caps holds the node's own capabilities only when V4L2_CAP_DEVICE_CAPS is set;
    // otherwise capabilities is the only set available.
    return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
}

// The mode's name for an audmode, or its number where V4L2 defines none.
std::string AudmodeText(std::uint32_t audmode) {
    const std::optional<SoundMode> mode = ModeOfAudmode(audmode);
    // An audmode with no listener mode, such as 7, reads as "audmode 7".
    return mode ? std::string(SoundModeName(*mode)) : "audmode " + std::to_string(audmode);
}

}  // namespace

const char* SoundName(StationSound sound) {
    switch (sound) {
        case StationSound::Mono: return "mono";
        case StationSound::Stereo: return "stereo";
        case StationSound::Bilingual: return "bilingual";
        case StationSound::Sap: return "sap";
        // Unknown breaks out to the shared fallback, so out-of-range values also read as
        // "unknown".
        case StationSound::Unknown: break;
    }
    return "unknown";
}

const char* SoundModeName(SoundMode mode) {
    for (const ModeName& m : kModes)
        if (m.mode == mode) return m.name;
    // A value missing from the table is named "auto".
    return "auto";
}

std::optional<SoundMode> SoundModeNamed(const std::string& name) {
    for (const ModeName& m : kModes)
        if (name == m.name) return m.mode;
    return std::nullopt;
}

const char* SoundModeNames() { return "auto, mono, stereo, lang1, lang2 or both"; }

Subchannels Subchannels::FromBits(std::uint32_t rxsubchans) {
    Subchannels s;
    s.Mono = (rxsubchans & V4L2_TUNER_SUB_MONO) != 0;
    s.Stereo = (rxsubchans & V4L2_TUNER_SUB_STEREO) != 0;
    s.Lang1 = (rxsubchans & V4L2_TUNER_SUB_LANG1) != 0;
    s.Lang2 = (rxsubchans & V4L2_TUNER_SUB_LANG2) != 0;
    return s;
}

StationSound Subchannels::Sound() const {
    // The order of the tests matters: MONO|LANG2 gives Sap, LANG1|LANG2 gives Bilingual, and LANG1
    // alone counts as Mono.
    if (Lang1 && Lang2) return StationSound::Bilingual;
    if (Lang2) return StationSound::Sap;
    if (Stereo) return StationSound::Stereo;
    if (Mono || Lang1) return StationSound::Mono;
    return StationSound::Unknown;
}

bool Subchannels::Has(SoundMode mode) const {
    switch (mode) {
        case SoundMode::Auto:
        case SoundMode::Mono: return true;
        case SoundMode::Stereo: return Stereo;
        case SoundMode::Lang1:
        // Only Lang2 marks a second programme, so either language mode needs it.
        case SoundMode::Lang2: return Lang2;
        case SoundMode::Both: return Lang1 && Lang2;
    }
    return false;
}

std::uint32_t AudmodeFor(SoundMode mode, const Subchannels& heard) {
    switch (mode) {
        case SoundMode::Mono: return V4L2_TUNER_MODE_MONO;
        case SoundMode::Stereo: return V4L2_TUNER_MODE_STEREO;
        case SoundMode::Lang1: return V4L2_TUNER_MODE_LANG1;
        case SoundMode::Lang2: return V4L2_TUNER_MODE_LANG2;
        case SoundMode::Both: return V4L2_TUNER_MODE_LANG1_LANG2;
        case SoundMode::Auto: break;
    }
    // Two languages in stereo mode would put one on each speaker.
    return heard.Lang1 && heard.Lang2 ? V4L2_TUNER_MODE_LANG1 : V4L2_TUNER_MODE_STEREO;
}

std::optional<SoundMode> ModeOfAudmode(std::uint32_t audmode) {
    switch (audmode) {
        case V4L2_TUNER_MODE_MONO: return SoundMode::Mono;
        case V4L2_TUNER_MODE_STEREO: return SoundMode::Stereo;
        case V4L2_TUNER_MODE_LANG1: return SoundMode::Lang1;
        case V4L2_TUNER_MODE_LANG2: return SoundMode::Lang2;
        case V4L2_TUNER_MODE_LANG1_LANG2: return SoundMode::Both;
        default: return std::nullopt;
    }
}

VideoTunerAudio::VideoTunerAudio(driver::SysCalls sys, std::uint32_t tuner) : sys_(sys), tuner_(tuner) {}

VideoTunerAudio::~VideoTunerAudio() { Close(); }

int VideoTunerAudio::Ioctl(unsigned long request, void* argument) const { return driver::IoctlRetried(sys_, fd_, request, argument); }

bool VideoTunerAudio::Fail(const char* kind, const std::string& what, std::string& why) {
    // The message is set when kind is null or when this kind has not yet been said since Open; a
    // repeat leaves why empty. The result is always false, so callers can return it directly.
    why = !kind || said_.insert(kind).second ? (device_.empty() ? "video node" : device_) + ": " + what : std::string();
    return false;
}

bool VideoTunerAudio::Open(const std::string& device, std::string& why) {
    // Clearing said_ here lets each newly opened node report every kind of failure once again.
    Close();
    said_.clear();
    device_ = device;
    why.clear();
    // Not exclusive: the picture and the bridge have the same node open.
    fd_ = sys_.open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        // errno is copied at once, before the call to Fail can change it.
        const int err = errno;
        return Fail(nullptr, driver::OpenFailure(err, ""), why);
    }
    // Every refusal after the open closes the descriptor, so a failed Open leaves nothing open.
    const auto refuse = [&](const std::string& what) {
        Close();
        return Fail(nullptr, what, why);
    };
    v4l2_capability cap{};
    if (Ioctl(VIDIOC_QUERYCAP, &cap) != 0) return refuse(std::string("not a V4L2 device (VIDIOC_QUERYCAP: ") + ErrnoText(errno) + ")");
    if (!(DeviceCaps(cap) & V4L2_CAP_TUNER)) return refuse("has no tuner (no V4L2_CAP_TUNER in its device caps), so no station's sound");
    v4l2_tuner tuner{};
    tuner.index = tuner_;
    if (Ioctl(VIDIOC_G_TUNER, &tuner) != 0)
        return refuse("cannot read tuner " + std::to_string(tuner_) + " (VIDIOC_G_TUNER: " + ErrnoText(errno) + ")");
    if (tuner.type != V4L2_TUNER_ANALOG_TV)
        return refuse("tuner " + std::to_string(tuner_) + " is of type " + std::to_string(tuner.type) + ", not a television tuner");
    return true;
}

void VideoTunerAudio::Close() {
    if (fd_ >= 0) sys_.close(fd_);
    fd_ = -1;
}

bool VideoTunerAudio::ReadTuner(v4l2_tuner& tuner, std::string& why) {
    why.clear();
    if (fd_ < 0) return Fail(nullptr, "is not open", why);
    // The structure is zeroed and given only the index, so the driver receives no stale fields.
    tuner = {};
    tuner.index = tuner_;
    if (Ioctl(VIDIOC_G_TUNER, &tuner) != 0)
        return Fail("tuner", std::string("cannot read its tuner (VIDIOC_G_TUNER: ") + ErrnoText(errno) + ")", why);
    return true;
}

bool VideoTunerAudio::Hear(Heard& heard, std::string& why) {
    v4l2_tuner tuner;
    if (!ReadTuner(tuner, why)) return false;
    // The result is built in a local and copied only on success, so heard keeps its old value when
    // the read fails.
    Heard h;
    h.Subchans = Subchannels::FromBits(tuner.rxsubchans);
    h.Sound = h.Subchans.Sound();
    h.Audmode = tuner.audmode;
    h.CanStereo = (tuner.capability & V4L2_TUNER_CAP_STEREO) != 0;
    h.CanLang1 = (tuner.capability & V4L2_TUNER_CAP_LANG1) != 0;
    h.CanLang2 = (tuner.capability & V4L2_TUNER_CAP_LANG2) != 0;
    heard = h;
    return true;
}

bool VideoTunerAudio::SetAudmode(std::uint32_t audmode, std::uint32_t& kept, std::string& why) {
    v4l2_tuner tuner;
    if (!ReadTuner(tuner, why)) return false;
    // S_TUNER takes the whole structure, so every other field stays as G_TUNER just returned it.
    tuner.audmode = audmode;
    if (Ioctl(VIDIOC_S_TUNER, &tuner) != 0)
        return Fail(nullptr, "the driver refused " + AudmodeText(audmode) + " (VIDIOC_S_TUNER: " + ErrnoText(errno) + ")", why);
    v4l2_tuner back{};
    back.index = tuner_;
    if (Ioctl(VIDIOC_G_TUNER, &back) != 0) {
        // Set, by the driver's word; what it kept is not known, so what was sent stands.
        kept = audmode;
        (void)Fail("tuner", std::string("cannot read its tuner back (VIDIOC_G_TUNER: ") + ErrnoText(errno) + ")", why);
        // A failed read-back still counts as success, because the driver accepted the set.
        return true;
    }
    kept = back.audmode;
    // A differing audmode is noted every time, since the kind is null, yet the call still returns
    // true.
    if (kept != audmode) (void)Fail(nullptr, "the driver kept " + AudmodeText(kept) + " for " + AudmodeText(audmode), why);
    return true;
}

}  // namespace rastel
