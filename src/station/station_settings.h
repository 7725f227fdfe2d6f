#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/wss.h"
#include "picture/deinterlace.h"
#include "remote/remote_settings.h"
#include "sound/tuner_audio.h"
#include "tuner/tuner_types.h"
#include "tuning/radio_core.h"

namespace rastel {

class IniFile;

// What a face's command line says before the file does.
struct SettingsRequest {
    std::optional<std::string> configPath;     // this file instead of the search (rastelctl --config)
    std::optional<std::string> driver;         // instead of I2C= (rastelctl --driver)
    std::optional<std::string> tuner;          // instead of Type= in [Tuner] (rastelctl --tuner)
    std::optional<std::string> listen;         // instead of Listen= (rastelctl serve --listen)
    std::optional<std::string> defaultListen;  // when neither gives one: a face that exists to serve
};

// How the window polls the tuner's status when nothing else happens.
enum class IdlePoll { Continuous, Frame };

// [Picture]: the card's video decoder.
struct PictureSettings {
    std::string device = "/dev/video0";  // Device=, else the V4L2 bridge's own Device, else this
    std::optional<std::uint32_t> input;  // Input=: nothing, the first TV input
    std::uint64_t standard = 0;          // Standard= as a v4l2_std_id; 0 until typed (PAL-BG)
    std::string standardName = "PAL-BG";
    bool named = false;  // Device= or the bridge's own device: not only the default
    AspectMode aspect = AspectMode::Automatic;  // Aspect=: auto, 4:3 or 16:9
    std::optional<std::string> vbiDevice;      // VbiDevice=: else the card's own, found beside its video node
    DeinterlaceMode deinterlace = DeinterlaceMode::Bob;  // Deinterlace=: bob, weave or adaptive
};

// [Tuner]: the card's tuner.
struct TunerSettings {
    const TunerType* type = nullptr;       // Type=, the kernel's number or name; nothing: the FI1216 module
    TvStandard standard = TvStandard::BG;  // Standard=, else the type's own
    bool standardGiven = false;
};

// [Radio]: FM radio.
struct RadioSettings {
    RadioBand band = kRadioBands[0];    // Band=: CCIR, OIRT or Japan
    std::optional<std::string> device;  // Device=: the radio node; else the card's own, found beside its video node
};

// [Sound]: the card's sound on the speakers.
struct SpeakerSettings {
    std::optional<std::string> capture;  // Capture=: nothing, the ALSA card beside the picture's video node
    std::string playback = "default";    // Playback=
    int volume = 100;                    // Volume=, 0 to 100 %
};

// ativideo.ini as the program reads it, once, into types. The drivers read
// their own keys themselves.
struct StationSettings {
    std::optional<std::string> configPath;  // the file read; nothing: none found
    std::string driver = "ATI_I2C.DLL";     // [I2CBusDriver] I2C
    enum class DriverFrom { Default, File, CommandLine } driverFrom = DriverFrom::Default;
    IdlePoll idlePoll = IdlePoll::Continuous;  // [Display] IdlePoll
    std::optional<RemoteSettings> remote;   // [RemoteControl]; nothing: off
    std::string remoteError;                // why it is off where it was asked for
    PictureSettings picture;                // [Picture]
    bool needPicture = false;               // [Survey] NeedPicture: a carrier with no picture is no station
    TunerSettings tuner;                    // [Tuner]
    RadioSettings radio;                    // [Radio]
    // [Sound] Mode=: the listener's mode; nothing where none is set (the
    // card plays the mode it was left at).
    std::optional<SoundMode> soundMode;
    SpeakerSettings speakers;               // [Sound] Capture=, Playback=, Volume=
    std::vector<std::string> warnings;      // values that were set aside, each said once
    // A value the program cannot run with (a tuner type it cannot tune:
    // another tuner's bytes would be sent to the card), naming key and
    // value; LoadStationSettings refuses the file with it. From the command
    // line (--tuner) it names the option, and the file is not to blame.
    std::string error;
    bool errorInFile = true;
};

struct SettingsLoad {
    std::optional<StationSettings> settings;
    std::string error;  // the file named or found cannot be read; names it
    bool tunerRefused = false;  // the file was read, and the tuner it (or --tuner) names is refused
};

// Finds (or takes) ativideo.ini, reads it and types its values.
SettingsLoad LoadStationSettings(const SettingsRequest& request);
// The same from a file already read (or none).
StationSettings TypeSettings(const IniFile* ini, const SettingsRequest& request);

}  // namespace rastel
