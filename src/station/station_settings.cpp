/*
 * Reads ativideo.ini and the command line's overrides into one StationSettings. TypeSettings goes
 * through the sections in turn: a value it cannot use for most keys becomes a warning and keeps
 * its default, while a tuner type or tuner standard it cannot accept is put in error instead.
 * LoadStationSettings takes the given path or searches for the file, loads it, types it, and drops
 * the settings whenever error is set. The order inside TypeSettings matters: the driver decides
 * the picture device, the tuner type decides whether its standard counts, and the tuner's standard
 * becomes the decoder's unless [Picture] names one.
 */
#include "station/station_settings.h"

#include <charconv>

#include "config/config_file.h"
#include "picture/capture.h"

namespace rastel {

StationSettings TypeSettings(const IniFile* ini, const SettingsRequest& request) {
    StationSettings s;
    // Without a file every key reads as absent, so only the request's values and the defaults
    // count.
    const auto value = [&](const char* section, const char* key) {
        return ini ? ini->Value(section, key) : std::optional<std::string>();
    };
    // The command line's driver wins over the file's; driverFrom records which one gave it.
    if (request.driver) {
        s.driver = *request.driver;
        s.driverFrom = StationSettings::DriverFrom::CommandLine;
    } else if (auto name = value("I2CBusDriver", "I2C")) {
        s.driver = *name;
        s.driverFrom = StationSettings::DriverFrom::File;
    }

    // Empty or continuous keeps the default Continuous; only frame changes it.
    if (const auto poll = value("Display", "IdlePoll"); poll && !poll->empty() && *poll != "continuous") {
        if (*poll == "frame") {
            s.idlePoll = IdlePoll::Frame;
        } else {
            s.warnings.push_back("IdlePoll=" + *poll + " is neither continuous nor frame; polling continuously");
        }
    }

    // The picture comes from the card's decoder: with the V4L2 bridge, the
    // same video node the tuner is reached through.
    if (s.driver == "librastel-v4l2.so") {
        // With the bridge the picture comes from the bridge's own Device; named is set even when
        // that key is empty, so the default node then counts as named.
        if (auto device = value("I2CBusDriver", "Device"); device && !device->empty()) s.picture.device = *device;
        s.picture.named = true;
    }
    // [Picture] Device= overrides the bridge's device.
    if (auto device = value("Picture", "Device"); device && !device->empty()) {
        s.picture.device = *device;
        s.picture.named = true;
    }
    if (auto input = value("Picture", "Input"); input && !input->empty()) {
        std::uint32_t n = 0;
        // The number must fill the whole value: 3a or -1 is warned about and leaves the input
        // unset.
        const auto [end, ec] = std::from_chars(input->data(), input->data() + input->size(), n);
        if (ec == std::errc() && end == input->data() + input->size()) {
            s.picture.input = n;
        } else {
            s.warnings.push_back("Input=" + *input + " is no input number; taking the first TV input");
        }
    }
    if (auto standard = value("Picture", "Standard"); standard && !standard->empty()) {
        if (StandardNamed(*standard)) {
            s.picture.standardName = *standard;
        } else {
            s.warnings.push_back("Standard=" + *standard + " is none of PAL-BG, PAL-DK, PAL-I, PAL, SECAM-DK, SECAM-L, SECAM; taking PAL-BG");
        }
    }
    // standardName is either its default or a name StandardNamed has just accepted, so the lookup
    // is dereferenced as found.
    s.picture.standard = *StandardNamed(s.picture.standardName);
    if (auto aspect = value("Picture", "Aspect"); aspect && !aspect->empty()) {
        if (const auto mode = AspectModeNamed(*aspect)) {
            s.picture.aspect = *mode;
        } else {
            s.warnings.push_back("Aspect=" + *aspect + " is none of auto, 4:3, 16:9; following the broadcast's signalling");
        }
    }
    if (auto vbi = value("Picture", "VbiDevice"); vbi && !vbi->empty()) s.picture.vbiDevice = *vbi;
    if (auto mode = value("Picture", "Deinterlace"); mode && !mode->empty()) {
        if (auto named = DeinterlaceModeNamed(*mode)) {
            s.picture.deinterlace = *named;
        } else {
            s.warnings.push_back("Deinterlace=" + *mode + " is none of bob, weave, adaptive; taking bob");
        }
    }

    // The tuner: a kernel type's bytes, IF and bands instead of the FI1216's.
    const std::optional<std::string> type = request.tuner ? request.tuner : value("Tuner", "Type");
    // An empty Type= in the file is ignored, but an empty --tuner is still looked up and refused.
    if (type && (!type->empty() || request.tuner)) {
        const TunerTypeLookup lookup = FindTunerType(*type);
        if (lookup.Type) {
            s.tuner.type = lookup.Type;
            s.tuner.standard = DefaultStandard(*lookup.Type);
        } else if (request.tuner) {
            s.error = "--tuner " + *type + ": " + lookup.Error;
            // Cleared so LoadStationSettings does not put the file's path before an error that
            // came from the command line.
            s.errorInFile = false;
        } else {
            s.error = "[Tuner] Type=" + *type + ": " + lookup.Error;
        }
    }
    if (auto standard = value("Tuner", "Standard"); standard && !standard->empty()) {
        if (const auto named = TvStandardNamed(*standard)) {
            // Without a kernel type only B/G passes silently; when an error is already set, no
            // warning or second error is added, so the first error is the one reported.
            if (s.tuner.type) {
                s.tuner.standard = *named;
                s.tuner.standardGiven = true;
            } else if (*named != TvStandard::BG && s.error.empty()) {
                s.warnings.push_back("Standard=" + *standard +
                                     " is for a kernel tuner type (Type= in [Tuner]); the FI1216 module tunes B/G as it always has");
            }
        } else if (s.error.empty()) {
            s.error = "[Tuner] Standard=" + *standard +
                      ": not a television standard Rastel tunes (B/G, D/K, I, L, L', M, N or NTSC-J)";
        }
    }
    // The decoder follows the tuner's standard unless [Picture] names its own.
    if (s.tuner.type && !value("Picture", "Standard").value_or("").size()) {
        // Replaces the PAL-BG set above. A [Picture] Standard= that was refused still counts as
        // given here, so the decoder then keeps PAL-BG.
        s.picture.standard = V4l2StandardSet(s.tuner.standard);
        s.picture.standardName = TvStandardName(s.tuner.standard);
    }

    if (auto band = value("Radio", "Band"); band && !band->empty()) {
        if (auto named = RadioBandNamed(*band)) {
            s.radio.band = *named;
        } else {
            s.warnings.push_back("Band=" + *band + " is none of CCIR (87.5-108), OIRT (65.8-74), Japan (76-95); taking CCIR");
        }
    }
    if (auto device = value("Radio", "Device"); device && !device->empty()) s.radio.device = *device;

    if (auto mode = value("Sound", "Mode"); mode && !mode->empty()) {
        if (auto named = SoundModeNamed(*mode)) {
            // An unknown name leaves soundMode unset, so the card plays whatever mode it was left
            // at.
            s.soundMode = *named;
        } else {
            s.warnings.push_back("Mode=" + *mode + " in [Sound] is none of " + SoundModeNames() +
                                 "; the card plays the mode it was left at");
        }
    }
    if (auto capture = value("Sound", "Capture"); capture && !capture->empty()) s.speakers.capture = *capture;
    if (auto playback = value("Sound", "Playback"); playback && !playback->empty()) s.speakers.playback = *playback;
    if (auto volume = value("Sound", "Volume"); volume && !volume->empty()) {
        int percent = -1;
        const auto [end, ec] = std::from_chars(volume->data(), volume->data() + volume->size(), percent);
        // Whole value, 0 to 100 inclusive: 150 or 50% warns and keeps 100.
        if (ec == std::errc() && end == volume->data() + volume->size() && percent >= 0 && percent <= 100) {
            s.speakers.volume = percent;
        } else {
            s.warnings.push_back("Volume=" + *volume + " is no percentage from 0 to 100; playing at 100");
        }
    }

    if (auto need = value("Survey", "NeedPicture"); need && !need->empty()) {
        // yes, 1 or true set it; no, 0 or false leave it off silently; anything else warns.
        if (*need == "yes" || *need == "1" || *need == "true") {
            s.needPicture = true;
        } else if (*need != "no" && *need != "0" && *need != "false") {
            s.warnings.push_back("NeedPicture=" + *need + " is neither yes nor no; keeping every carrier");
        }
    }

    std::optional<std::string> listen = request.listen ? request.listen : value("RemoteControl", "Listen");
    // An empty --listen or Listen= falls back to the face's default just as an absent one does.
    if (!listen || listen->empty()) listen = request.defaultListen;
    RemoteSettingsResult remote =
        ParseRemoteSettings(listen, value("RemoteControl", "AllowedHosts"), value("RemoteControl", "IdleTimeout"));
    // ParseRemoteSettings gives settings and error together; both are stored as they come.
    s.remote = std::move(remote.settings);
    s.remoteError = std::move(remote.error);
    return s;
}

SettingsLoad LoadStationSettings(const SettingsRequest& request) {
    SettingsLoad load;
    const std::optional<std::string> path = request.configPath ? request.configPath : FindAtiVideoIni();
    // With no file found only --tuner can produce an error, so that is refused as a tuner.
    if (!path) {
        load.settings = TypeSettings(nullptr, request);
        if (!load.settings->error.empty()) {
            load.error = load.settings->error;
            load.tunerRefused = true;
            load.settings.reset();
        }
        return load;
    }
    const IniLoad ini = LoadIniFile(*path);
    // An unreadable file leaves settings empty and tunerRefused false, telling it apart from a
    // refused tuner.
    if (!ini.file) {
        load.error = ini.error;
        return load;
    }
    load.settings = TypeSettings(&*ini.file, request);
    load.settings->configPath = path;
    if (!load.settings->error.empty()) {
        // The path is put first only when the error came from the file.
        load.error = load.settings->errorInFile ? *path + ": " + load.settings->error : load.settings->error;
        load.tunerRefused = true;
        load.settings.reset();
    }
    return load;
}

}  // namespace rastel
