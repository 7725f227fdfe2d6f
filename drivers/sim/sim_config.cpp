#include "sim_config.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "config/config_file.h"

namespace rastel::sim {

namespace {

std::string Trim(std::string s) {
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

bool ParseDouble(const std::string& text, double& out) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    // from_chars, not strtod: inside a program whose locale has a decimal
    // comma, strtod would stop at the point of "175.25".
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size()) return false;
    out = v;
    return true;
}

bool ParseCount(const std::string& text, std::uint64_t& out) {
    const std::string t = Trim(text);
    if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(t.c_str(), &end, 10);
    if (*end != '\0') return false;
    out = v;
    return true;
}

bool ParseAddress(const std::string& text, std::optional<std::uint8_t>& out) {
    std::string t = Trim(text);
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    if (t == "none") {
        out.reset();
        return true;
    }
    if (t.rfind("0x", 0) == 0) t.erase(0, 2);
    if (t.empty() || t.size() > 2) return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(t.c_str(), &end, 16);
    if (*end != '\0' || (v & 1)) return false;  // a write address is even
    out = static_cast<std::uint8_t>(v);
    return true;
}

}  // namespace

namespace {

// Each setting reads its raw value into the configuration and reports the
// pieces it could not read; a setting that cannot be read keeps its default.
using Reader = void (*)(const std::string& value, SimConfig& c, std::vector<std::string>& bad);

template <std::uint64_t SimConfig::*Field>
void ReadCount(const std::string& value, SimConfig& c, std::vector<std::string>& bad) {
    std::uint64_t n = 0;
    if (ParseCount(value, n)) c.*Field = n;
    else bad.push_back(value);
}

template <double SimConfig::*Field, int Max>  // Max < 0: no upper limit
void ReadNonNegative(const std::string& value, SimConfig& c, std::vector<std::string>& bad) {
    double v = 0;
    if (ParseDouble(value, v) && v >= 0 && (Max < 0 || v <= Max)) c.*Field = v;
    else bad.push_back(value);
}

void ReadAddress(const std::string& value, SimConfig& c, std::vector<std::string>& bad) {
    if (!ParseAddress(value, c.Address)) bad.push_back(value);
}

void ReadStations(const std::string& value, SimConfig& c, std::vector<std::string>& bad) {
    std::string list = value;
    std::replace(list.begin(), list.end(), ',', ' ');
    std::istringstream in(list);
    for (std::string item; in >> item;) {
        double mhz = 0;
        if (ParseDouble(item, mhz)) {
            c.Stations.push_back(mhz);
        } else if (item == "nopicture" && !c.Stations.empty() &&
                   (c.NoPicture.empty() || c.NoPicture.back() != c.Stations.back())) {
            // A carrier that locks the tuner and shows no picture: a sound
            // carrier, a modulator with no video.
            c.NoPicture.push_back(c.Stations.back());
        } else {
            bad.push_back(item);
        }
    }
}

void ReadLog(const std::string& value, SimConfig& c, std::vector<std::string>&) { c.Log = Trim(value); }

void ReadBusWait(const std::string& value, SimConfig& c, std::vector<std::string>& bad) {
    std::string t = Trim(value);
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (t == "spin" || t == "sleep") c.BusWaitSpins = t == "spin";
    else bad.push_back(value);
}

constexpr struct {
    const char* key;
    Reader read;
} kSettings[] = {
    {"Address", ReadAddress},
    {"Stations", ReadStations},
    {"BusClock", ReadNonNegative<&SimConfig::BusClockHz, -1>},
    {"BusWait", ReadBusWait},
    {"FailWrite", ReadCount<&SimConfig::FailWrite>},
    {"FailRead", ReadCount<&SimConfig::FailRead>},
    {"FailReadsFrom", ReadCount<&SimConfig::FailReadsFrom>},
    {"FailReadsAfterWrite", ReadCount<&SimConfig::FailReadsAfterWrite>},
    {"FailRate", ReadNonNegative<&SimConfig::FailRate, 1>},
    {"Seed", ReadCount<&SimConfig::Seed>},
    {"Log", ReadLog},
};

}  // namespace

SimConfig ParseSimConfig(ValueSource lookup, void* context) {
    SimConfig c;
    for (const auto& setting : kSettings) {
        const auto value = lookup(setting.key, context);
        if (!value) continue;
        std::vector<std::string> bad;
        setting.read(*value, c, bad);
        for (const std::string& piece : bad) c.Problems.push_back(std::string(setting.key) + "=" + piece);
    }
    return c;
}

namespace {

struct FileAndEnvironment {
    std::optional<IniFile> ini;  // read once, for every key
};

std::optional<std::string> FromFileThenEnvironment(const std::string& key, void* context) {
    std::string envName = "RASTEL_SIM_" + key;
    std::transform(envName.begin(), envName.end(), envName.begin(),
                   [](unsigned char ch) { return std::toupper(ch); });
    if (const char* env = std::getenv(envName.c_str())) return std::string(env);
    const auto* source = static_cast<FileAndEnvironment*>(context);
    if (source->ini) return source->ini->Value("Simulator", key);
    return std::nullopt;
}

}  // namespace

SimConfig LoadSimConfig() {
    FileAndEnvironment source;
    const auto path = FindAtiVideoIni();
    if (path) source.ini = LoadIniFile(*path).file;
    SimConfig config = ParseSimConfig(FromFileThenEnvironment, &source);
    config.SettingsPath = path.value_or("");
    return config;
}

}  // namespace rastel::sim
