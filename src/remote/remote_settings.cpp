/*
 * Reads the remote-control settings: a Listen host:port, an optional AllowedHosts list and an
 * optional IdleTimeout, each checked before any settings are returned. Every address, IPv4 or
 * IPv6, is held as 16 bytes with IPv4 mapped into IPv6. Allow-list networks and peer addresses
 * then compare with a single prefix match.
 */
#include "remote/remote_settings.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>


namespace rastel {

namespace {

// The address as 16 bytes, IPv4 mapped into IPv6.
std::optional<std::array<std::uint8_t, 16>> ParseAddress(std::string_view text) {
    if (text.empty() || text.size() > 45) return std::nullopt;
    // inet_pton needs a NUL-terminated string, which a string_view does not promise.
    const std::string z(text);
    std::array<std::uint8_t, 16> bytes{};
    in_addr v4{};
    if (inet_pton(AF_INET, z.c_str(), &v4) == 1) {
        bytes[10] = bytes[11] = 0xFF;
        std::memcpy(&bytes[12], &v4, 4);
        return bytes;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, z.c_str(), &v6) == 1) {
        std::memcpy(bytes.data(), &v6, 16);
        return bytes;
    }
    return std::nullopt;
}

bool IsMappedV4(const std::array<std::uint8_t, 16>& a) {
    for (int i = 0; i < 10; ++i) {
        if (a[i] != 0) return false;
    }
    return a[10] == 0xFF && a[11] == 0xFF;
}

bool SamePrefix(const std::array<std::uint8_t, 16>& a, const std::array<std::uint8_t, 16>& b, int bits) {
    for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
        // A prefix ending inside a byte compares only its high bits: 4 bits left gives mask 0xF0.
        const std::uint8_t mask = bits >= 8 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - bits));
        if ((a[i] & mask) != (b[i] & mask)) return false;
    }
    // Zero prefix bits compare nothing, so a "/0" network allows every address.
    return true;
}

}  // namespace

AllowList AllowList::Loopback() {
    AllowList list;
    list.networks_.push_back({*ParseAddress("127.0.0.0"), 96 + 8});
    list.networks_.push_back({*ParseAddress("::1"), 128});
    return list;
}

std::optional<AllowList> AllowList::Parse(std::string_view text, std::string* bad) {
    AllowList list;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ',' || text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ',' && text[i] != ' ' && text[i] != '\t') ++i;
        // Only separators remained, so trailing commas or spaces add no entry.
        if (i == start) break;
        const std::string_view entry = text.substr(start, i - start);
        const std::size_t slash = entry.find('/');
        // Without a slash, substr(0, npos) is the whole entry, a single address of 128 bits.
        const auto address = ParseAddress(entry.substr(0, slash));
        int bits = 128;
        bool ok = address.has_value();
        if (ok && slash != std::string_view::npos) {
            const std::string_view prefix = entry.substr(slash + 1);
            int n = -1;
            const auto [end, ec] = std::from_chars(prefix.data(), prefix.data() + prefix.size(), n);
            const int most = IsMappedV4(*address) ? 32 : 128;
            ok = ec == std::errc() && end == prefix.data() + prefix.size() && n >= 0 && n <= most;
            if (ok) bits = IsMappedV4(*address) ? 96 + n : n;
        }
        if (!ok) {
            // The first bad entry is reported, and nothing of the list is kept.
            if (bad) *bad = std::string(entry);
            return std::nullopt;
        }
        list.networks_.push_back({*address, bits});
    }
    return list;
}

bool AllowList::Allows(std::string_view peer) const {
    // A zone such as "fe80::1%eth0" is dropped, since inet_pton rejects it.
    const auto address = ParseAddress(peer.substr(0, peer.find('%')));  // without an IPv6 zone
    if (!address) return false;
    for (const Network& n : networks_) {
        if (SamePrefix(*address, n.address, n.prefixBits)) return true;
    }
    return false;
}

RemoteSettingsResult ParseRemoteSettings(const std::optional<std::string>& listen,
                                         const std::optional<std::string>& allowedHosts,
                                         const std::optional<std::string>& idleTimeout) {
    RemoteSettingsResult result;
    // With no Listen, the result has neither settings nor error: off, and not asked for.
    if (!listen || listen->empty()) return result;
    const std::string& text = *listen;
    const auto invalid = [&] {
        result.error = "Listen=" + text + " is not host:port (\"127.0.0.1:4532\", \"[::1]:4532\")";
        return result;
    };

    std::string host;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        // The host must be a bracketed IPv6 address followed directly by ":port".
        const std::size_t close = text.find("]:");
        if (close == std::string::npos) return invalid();
        host = text.substr(1, close - 1);
        port = std::string_view(text).substr(close + 2);
        in6_addr v6{};
        if (inet_pton(AF_INET6, host.c_str(), &v6) != 1) return invalid();
    } else {
        // The last colon splits host from port; the host must then be IPv4 text or "localhost".
        const std::size_t colon = text.rfind(':');
        if (colon == std::string::npos) return invalid();
        host = text.substr(0, colon);
        port = std::string_view(text).substr(colon + 1);
        in_addr v4{};
        if (host == "localhost") {
            host = "127.0.0.1";
        } else if (inet_pton(AF_INET, host.c_str(), &v4) != 1) {
            return invalid();
        }
    }
    unsigned number = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    // The whole port text must be digits, and port 0 is refused.
    if (ec != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535) return invalid();

    RemoteSettings settings;
    settings.host = host;
    settings.tcpPort = static_cast<std::uint16_t>(number);
    // An empty AllowedHosts keeps the loopback-only default.
    if (allowedHosts && !allowedHosts->empty()) {
        std::string bad;
        const auto list = AllowList::Parse(*allowedHosts, &bad);
        if (!list) {
            result.error = "AllowedHosts: " + bad + " is not an IP address or network";
            return result;
        }
        settings.allowed = *list;
    }
    if (idleTimeout && !idleTimeout->empty()) {
        const std::string& t = *idleTimeout;
        unsigned seconds = 0;
        const auto [tEnd, tEc] = std::from_chars(t.data(), t.data() + t.size(), seconds);
        // 0 to 604800 seconds, one week; 0 is kept as a zero timeout.
        if (tEc != std::errc() || tEnd != t.data() + t.size() || seconds > 7 * 24 * 3600) {
            result.error = "IdleTimeout=" + t + " is not a number of seconds (0 to 604800)";
            return result;
        }
        settings.idleTimeout = std::chrono::seconds(seconds);
    }
    // Settings are set only once every field has parsed; any error returns before this, with
    // settings empty.
    result.settings = settings;
    return result;
}


}  // namespace rastel
