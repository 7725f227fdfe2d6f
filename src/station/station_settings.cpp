#include "station/station_settings.h"

#include "config/config_file.h"

namespace rastel {

StationSettings TypeSettings(const IniFile* ini, const SettingsRequest& request) {
    StationSettings s;
    const auto value = [&](const char* section, const char* key) {
        return ini ? ini->Value(section, key) : std::optional<std::string>();
    };
    if (request.driver) {
        s.driver = *request.driver;
        s.driverFrom = StationSettings::DriverFrom::CommandLine;
    } else if (auto name = value("I2CBusDriver", "I2C")) {
        s.driver = *name;
        s.driverFrom = StationSettings::DriverFrom::File;
    }

    if (const auto poll = value("Display", "IdlePoll"); poll && !poll->empty() && *poll != "continuous") {
        if (*poll == "frame") {
            s.idlePoll = IdlePoll::Frame;
        } else {
            s.warnings.push_back("IdlePoll=" + *poll + " is neither continuous nor frame; polling continuously");
        }
    }

    std::optional<std::string> listen = request.listen ? request.listen : value("RemoteControl", "Listen");
    if (!listen || listen->empty()) listen = request.defaultListen;
    RemoteSettingsResult remote =
        ParseRemoteSettings(listen, value("RemoteControl", "AllowedHosts"), value("RemoteControl", "IdleTimeout"));
    s.remote = std::move(remote.settings);
    s.remoteError = std::move(remote.error);
    return s;
}

SettingsLoad LoadStationSettings(const SettingsRequest& request) {
    SettingsLoad load;
    const std::optional<std::string> path = request.configPath ? request.configPath : FindAtiVideoIni();
    if (!path) {
        load.settings = TypeSettings(nullptr, request);
        return load;
    }
    const IniLoad ini = LoadIniFile(*path);
    if (!ini.file) {
        load.error = ini.error;
        return load;
    }
    load.settings = TypeSettings(&*ini.file, request);
    load.settings->configPath = path;
    return load;
}

}  // namespace rastel
