#include "sim_config.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "config/config_file.h"
#include "setting_text.h"
#include "shared/number_text.h"
#include "shared/tuner_range.h"

namespace rastel::sim {

namespace {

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
    std::string t = Lower(Trim(text));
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

// A piece of a value that was not taken, and why; no reason: it is no value
// of the setting at all.
struct Refusal {
    std::string piece;
    std::string why;
};

// Each setting reads its raw value into the configuration and reports the
// pieces it could not read; a setting that cannot be read keeps its default.
using Reader = void (*)(const std::string& value, SimConfig& c, std::vector<Refusal>& bad);

template <std::uint64_t SimConfig::*Field>
void ReadCount(const std::string& value, SimConfig& c, std::vector<Refusal>& bad) {
    std::uint64_t n = 0;
    if (ParseCount(value, n)) c.*Field = n;
    else bad.push_back({value, {}});
}

template <double SimConfig::*Field, int Max>  // Max < 0: no upper limit
void ReadNonNegative(const std::string& value, SimConfig& c, std::vector<Refusal>& bad) {
    double v = 0;
    if (ParseDouble(value, v) && v >= 0 && (Max < 0 || v <= Max)) c.*Field = v;
    else bad.push_back({value, {}});
}

void ReadAddress(const std::string& value, SimConfig& c, std::vector<Refusal>& bad) {
    if (!ParseAddress(value, c.Address)) bad.push_back({value, {}});
}

void ReadTda9887(const std::string& value, SimConfig& c, std::vector<Refusal>& bad) {
    std::optional<std::uint8_t> address;
    if (ParseAddress(value, address) && (!address || *address == 0x86 || *address == 0x96)) {
        c.Tda9887Address = address;
    } else {
        bad.push_back({value, "a TDA9887 answers at 0x86 or 0x96 (or none)"});
    }
}

void ReadType(const std::string& value, SimConfig& c, std::vector<Refusal>& bad) {
    if (Trim(value).empty()) return;
    std::string why;
    if (const tuner_table::TunerType* type = tuner_table::Find(value, &why)) {
        c.Type = type;
        c.Standard = type->MadeFor;
    } else {
        bad.push_back({value, why + "; playing the FI1216 module"});
    }
}

void ReadStandard(const std::string& value, SimConfig& c, std::vector<Refusal>& bad) {
    if (Trim(value).empty()) return;
    tuner_table::TvStandard standard{};
    if (!tuner_table::StandardNamed(value, standard)) {
        bad.push_back({value, "not a standard (B/G, D/K, I, L, L', M, N, NTSC-J)"});
    } else if (c.Type) {
        c.Standard = standard;
    }
}

// The range of carriers the tuner it plays can tune, MHz.
void TunerRange(const SimConfig& c, double& low, double& high) {
    low = driver::kTunerLowestMHz;
    high = driver::kTunerHighestMHz;
    if (!c.Type) return;
    std::uint32_t l = 0, h = 0;
    tuner_table::RangeUnits(*c.Type, c.Standard, l, h);
    low = l / 16.0;
    high = h / 16.0;
}

// Entries are separated by commas and blanks; each is a carrier, or
// "nopicture" after one.
void ReadStations(const std::string& value, SimConfig& c, std::vector<Refusal>& bad) {
    // What the entry before a "nopicture" was: it marks the carrier just taken.
    enum class Before { Nothing, Taken, Marked, Refused } before = Before::Nothing;
    double lowest = 0, highest = 0;
    TunerRange(c, lowest, highest);
    const auto entry = [&](const std::string& item) {
        double mhz = 0;
        if (ParseDouble(item, mhz)) {
            if (std::isfinite(mhz) && mhz >= lowest && mhz <= highest) {
                c.Stations.push_back(mhz);
                before = Before::Taken;
            } else {
                bad.push_back({item, "no picture carrier the tuner can tune: it tunes " + driver::Fixed(lowest, 2) +
                                         " to " + driver::Fixed(highest, 2) + " MHz"});
                before = Before::Refused;
            }
        } else if (item == "nopicture" && before == Before::Taken) {
            // A carrier that locks the tuner and shows no picture: a sound
            // carrier, a modulator with no video.
            c.NoPicture.push_back(c.Stations.back());
            before = Before::Marked;
        } else if (item == "nopicture" && before == Before::Refused) {
            // The carrier it marks was refused, and said so.
        } else if (item == "nopicture") {
            bad.push_back({item, before == Before::Marked ? "the carrier before it is marked already"
                                                          : "it marks the carrier before it, and there is none"});
        } else {
            bad.push_back({item, "neither a carrier in MHz nor nopicture"});
            before = Before::Refused;
        }
    };
    ForEachListed(value, entry, [&](const std::string& whole, const std::string& fraction) {
        bad.push_back({whole + "," + fraction, "a decimal comma; write " + whole + "." + fraction +
                                                   " for one carrier, or " + whole + ", " + fraction + " for two"});
        before = Before::Refused;
    });
}

void ReadLog(const std::string& value, SimConfig& c, std::vector<Refusal>&) { c.Log = Trim(value); }

void ReadBusWait(const std::string& value, SimConfig& c, std::vector<Refusal>& bad) {
    const std::string t = Lower(Trim(value));
    if (t == "spin" || t == "sleep") c.BusWaitSpins = t == "spin";
    else bad.push_back({value, {}});
}

constexpr struct {
    const char* key;
    Reader read;
} kSettings[] = {
    // The tuner first: the carriers are checked against its range.
    {"Type", ReadType},
    {"Standard", ReadStandard},
    {"Tda9887", ReadTda9887},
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
        std::vector<Refusal> bad;
        setting.read(value->text, c, bad);
        const std::string where = value->where.empty() ? "" : value->where + ": ";
        for (const Refusal& r : bad) {
            c.Problems.push_back(r.why.empty() ? where + "ignoring unreadable setting " + setting.key + "=" + r.piece
                                               : where + "ignoring " + setting.key + "= entry " + r.piece + ": " + r.why);
        }
    }
    ParseRdsSettings(lookup, context, c);
    ParseRadioSettings(lookup, context, c);
    return c;
}

namespace {

struct FileAndEnvironment {
    std::optional<IniFile> ini;  // read once, for every key
    std::string path;
};

std::optional<SettingValue> FromFileThenEnvironment(const std::string& key, void* context) {
    std::string envName = "RASTEL_SIM_" + key;
    std::transform(envName.begin(), envName.end(), envName.begin(),
                   [](unsigned char ch) { return std::toupper(ch); });
    if (const char* env = std::getenv(envName.c_str())) return SettingValue{env, envName};
    const auto* source = static_cast<FileAndEnvironment*>(context);
    if (!source->ini) return std::nullopt;
    // The tuner the program is told the card has, unless the simulator is
    // told of another.
    const char* section = "Simulator";
    if ((key == "Type" || key == "Standard") && !source->ini->Value(section, key)) section = "Tuner";
    auto text = source->ini->Value(section, key);
    if (!text) return std::nullopt;
    return SettingValue{std::move(*text), source->path + ":" + std::to_string(source->ini->Line(section, key).value_or(0))};
}

}  // namespace

SimConfig LoadSimConfig() {
    FileAndEnvironment source;
    const auto path = FindAtiVideoIni();
    if (path) {
        source.ini = LoadIniFile(*path).file;
        source.path = *path;
    }
    SimConfig config = ParseSimConfig(FromFileThenEnvironment, &source);
    config.SettingsPath = path.value_or("");
    return config;
}

}  // namespace rastel::sim
