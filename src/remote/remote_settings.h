#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rastel {

// Client addresses that may connect: single addresses or networks
// ("192.168.1.0/24", "fd00::/8"), IPv4 kept as IPv6-mapped.
class AllowList {
public:
    static AllowList Loopback();
    // Addresses separated by commas or spaces; nothing when one is no address.
    static std::optional<AllowList> Parse(std::string_view text, std::string* bad = nullptr);

    // A peer's address as text, IPv4, IPv6 or IPv4-mapped IPv6.
    bool Allows(std::string_view peer) const;

private:
    struct Network {
        std::array<std::uint8_t, 16> address;
        int prefixBits;
    };
    std::vector<Network> networks_;
};

// The [RemoteControl] section of ativideo.ini.
struct RemoteSettings {
    std::string host;  // an IP address: "localhost" is given as 127.0.0.1
    std::uint16_t tcpPort = 0;  // not the tuner's DevicePort, an I2C address
    AllowList allowed = AllowList::Loopback();
    // A connection that sends nothing for this long is closed, so that silent
    // or dead clients cannot hold every place; zero: never.
    std::chrono::milliseconds idleTimeout = std::chrono::minutes(10);
};

struct RemoteSettingsResult {
    std::optional<RemoteSettings> settings;  // nothing: remote control is off
    std::string error;                       // why it is off, when it was asked for
};

// Listen is "host:port" ("[::1]:4532" for IPv6); without it remote control is
// off. AllowedHosts replaces the loopback-only default. IdleTimeout is in
// seconds, 0 for never.
RemoteSettingsResult ParseRemoteSettings(const std::optional<std::string>& listen,
                                         const std::optional<std::string>& allowedHosts,
                                         const std::optional<std::string>& idleTimeout = std::nullopt);

}  // namespace rastel
