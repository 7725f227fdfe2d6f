#include "sim_config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "common/config_file.h"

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
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (*end != '\0') return false;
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

SimConfig ParseSimConfig(ValueSource lookup, void* context) {
    SimConfig c;
    const auto problem = [&c](const std::string& key, const std::string& value) {
        c.Problems.push_back(key + "=" + value);
    };
    if (auto v = lookup("Address", context); v && !ParseAddress(*v, c.Address)) problem("Address", *v);
    if (auto v = lookup("Stations", context)) {
        std::string list = *v;
        std::replace(list.begin(), list.end(), ',', ' ');
        std::istringstream in(list);
        for (std::string item; in >> item;) {
            double mhz = 0;
            if (ParseDouble(item, mhz)) {
                c.Stations.push_back(mhz);
            } else {
                problem("Stations", item);
            }
        }
    }
    if (auto v = lookup("BusClock", context); v && !(ParseDouble(*v, c.BusClockHz) && c.BusClockHz >= 0)) {
        problem("BusClock", *v);
        c.BusClockHz = 0;
    }
    if (auto v = lookup("FailWrite", context); v && !ParseCount(*v, c.FailWrite)) problem("FailWrite", *v);
    if (auto v = lookup("FailRead", context); v && !ParseCount(*v, c.FailRead)) problem("FailRead", *v);
    if (auto v = lookup("FailReadsFrom", context); v && !ParseCount(*v, c.FailReadsFrom)) {
        problem("FailReadsFrom", *v);
    }
    if (auto v = lookup("FailReadsAfterWrite", context); v && !ParseCount(*v, c.FailReadsAfterWrite)) {
        problem("FailReadsAfterWrite", *v);
    }
    if (auto v = lookup("FailRate", context);
        v && !(ParseDouble(*v, c.FailRate) && c.FailRate >= 0 && c.FailRate <= 1)) {
        problem("FailRate", *v);
        c.FailRate = 0;
    }
    if (auto v = lookup("Seed", context); v && !ParseCount(*v, c.Seed)) problem("Seed", *v);
    if (auto v = lookup("Log", context)) c.Log = Trim(*v);
    return c;
}

namespace {

struct FileAndEnvironment {
    std::optional<std::string> iniPath;
};

std::optional<std::string> FromFileThenEnvironment(const std::string& key, void* context) {
    std::string envName = "RASTEL_SIM_" + key;
    std::transform(envName.begin(), envName.end(), envName.begin(),
                   [](unsigned char ch) { return std::toupper(ch); });
    if (const char* env = std::getenv(envName.c_str())) return std::string(env);
    const auto* source = static_cast<FileAndEnvironment*>(context);
    if (source->iniPath) return ReadIniValue(*source->iniPath, "Simulator", key);
    return std::nullopt;
}

}  // namespace

SimConfig LoadSimConfig() {
    FileAndEnvironment source{FindConfigFile("ativideo.ini")};
    return ParseSimConfig(FromFileThenEnvironment, &source);
}

}  // namespace rastel::sim
