#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>

struct v4l2_tuner;

#include "sys/sys_calls.h"

namespace rastel {

// What a station carries, as its tuner hears it.
enum class StationSound { Unknown, Mono, Stereo, Bilingual, Sap };
// What the listener asks to hear. Auto: stereo where there is stereo, the
// first language where there are two.
enum class SoundMode { Auto, Mono, Stereo, Lang1, Lang2, Both };

// "unknown", "mono", "stereo", "bilingual", "sap".
const char* SoundName(StationSound sound);
// "auto", "mono", "stereo", "lang1", "lang2", "both".
const char* SoundModeName(SoundMode mode);
std::optional<SoundMode> SoundModeNamed(const std::string& name);
// "auto, mono, stereo, lang1, lang2 or both", for messages.
const char* SoundModeNames();

// The subchannels a V4L2 tuner receives (struct v4l2_tuner's rxsubchans).
struct Subchannels {
    bool Mono = false, Stereo = false, Lang1 = false, Lang2 = false;  // Lang2 is also NTSC's SAP
    static Subchannels FromBits(std::uint32_t rxsubchans);
    // Two languages (LANG1 and LANG2) are bilingual; LANG2 alone beside the
    // main sound is a second audio programme; none at all is a tuner that
    // hears no sound carrier, and what the station carries is not known.
    StationSound Sound() const;
    // Whether mode has something to play here: mono and auto always; stereo
    // with stereo; the languages with a second programme, both with two.
    bool Has(SoundMode mode) const;
};

// The V4L2 audmode (V4L2_TUNER_MODE_*) that plays mode on a station that
// carries what heard says: auto takes the first language of two, else stereo.
std::uint32_t AudmodeFor(SoundMode mode, const Subchannels& heard);
// The listener's mode an audmode is ("lang2" for V4L2_TUNER_MODE_LANG2);
// nothing for a value V4L2 does not define.
std::optional<SoundMode> ModeOfAudmode(std::uint32_t audmode);

// The tuner of a card's video node (/dev/videoN) for its sound: what it
// hears (VIDIOC_G_TUNER's rxsubchans) and the mode it plays (audmode,
// VIDIOC_S_TUNER). Through the system-call seam, so tests give it a fake
// kernel. A call that fails returns false with why naming the device
// ("/dev/video0: cannot read its tuner (VIDIOC_G_TUNER: ...)"); each kind of
// failure is said once while the node is open, its repeat leaving why empty,
// so a status poll on a broken driver says so once.
class VideoTunerAudio {
public:
    struct Heard {
        Subchannels Subchans;
        StationSound Sound = StationSound::Unknown;
        std::uint32_t Audmode = 0;  // V4L2_TUNER_MODE_*, as the driver gives it
        // What the tuner can play (V4L2_TUNER_CAP_STEREO, _LANG1, _LANG2).
        bool CanStereo = false, CanLang1 = false, CanLang2 = false;
    };

    explicit VideoTunerAudio(driver::SysCalls sys, std::uint32_t tuner = 0);
    ~VideoTunerAudio();
    VideoTunerAudio(const VideoTunerAudio&) = delete;
    VideoTunerAudio& operator=(const VideoTunerAudio&) = delete;

    // Opens device and checks that it has a television tuner: V4L2_CAP_TUNER
    // in its device caps and the tuner of type V4L2_TUNER_ANALOG_TV. Closes
    // what was open first; nothing is left open on failure.
    bool Open(const std::string& device, std::string& why);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Device() const { return device_; }

    bool Hear(Heard& heard, std::string& why);
    // Sets audmode (S_TUNER takes the whole structure: the rest as G_TUNER
    // gave it) and reads back what the driver kept into kept. False when the
    // driver refused it; true with a note in why when it kept another.
    bool SetAudmode(std::uint32_t audmode, std::uint32_t& kept, std::string& why);

private:
    int Ioctl(unsigned long request, void* argument) const;
    bool Fail(const char* kind, const std::string& what, std::string& why);
    // The tuner as the driver has it now: its sound and the mode it plays.
    bool ReadTuner(v4l2_tuner& tuner, std::string& why);

    driver::SysCalls sys_;
    std::uint32_t tuner_;
    std::string device_;
    int fd_ = -1;
    std::set<std::string> said_;
};

}  // namespace rastel
