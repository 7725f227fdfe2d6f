/*
 * Reads the simulated SAA6588's Rds keys into c.Rds through a lookup callback, and lends its value
 * readers to the radio stations' own RDS fields. ParseRdsSettings asks for each key of
 * kRdsSettings in table order and hands each value found to that key's Reader, and all the Readers
 * write into one shared Pending. A value a reader refuses becomes a line in c.Problems, with the
 * reader's reason where it gave one. The station's fields reach c.Rds.Station only when RdsPI=
 * gave a PI, and c.Rds is assigned even when no key was found.
 */
#include "rds_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "setting_text.h"
#include "sim_config.h"

namespace rastel::sim {

namespace {

// What a key's value is read into, before the station is known to be on.
struct Pending {
    RdsSettings rds;
    RdsProgramme programme;
    // Decides after all keys are read whether programme goes on the air; RdsPI=none clears it,
    // which drops every station key read.
    bool hasPi = false;
    std::string programmeKey;  // the first key of the station given, for when there is no PI
};

// Empty when taken; else why not ("" when it is no value of the key at all).
using Reader = bool (*)(const std::string& value, Pending& p, std::string& why);

// from_chars takes no 0x prefix, so it is cut first; at most four digits after that, so "12345"
// fails on length, and "0x" alone leaves nothing and fails.
bool ReadHex(const std::string& value, unsigned long max, unsigned long& out) {
    std::string t = Lower(Trim(value));
    if (t.rfind("0x", 0) == 0) t.erase(0, 2);
    if (t.empty() || t.size() > 4) return false;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out, 16);
    return ec == std::errc() && end == t.data() + t.size() && out <= max;
}

bool ReadAddress(const std::string& value, Pending& p, std::string& why) {
    // "none" removes the chip altogether, unlike leaving the key out, which keeps the default
    // address 0x22.
    if (Lower(Trim(value)) == "none") {
        p.rds.Address.reset();
        return true;
    }
    unsigned long a = 0;
    if (!ReadHex(value, 0xFF, a)) return false;
    // A well-formed hex byte such as "21" reads as 0x21 and still fails here, with a reason,
    // unlike an unreadable one.
    if (a != 0x20 && a != 0x22) {
        why = "the SAA6588 answers at 20 or 22 (its address pin), or none";
        return false;
    }
    p.rds.Address = static_cast<std::uint8_t>(a);
    return true;
}

bool ReadPi(const std::string& value, Pending& p, std::string&) {
    if (Lower(Trim(value)) == "none") {
        p.hasPi = false;
        return true;
    }
    unsigned long pi = 0;
    if (!ReadHex(value, 0xFFFF, pi)) return false;
    p.programme.pi = static_cast<std::uint16_t>(pi);
    p.hasPi = true;
    return true;
}

bool ReadPty(const std::string& value, Pending& p, std::string& why) {
    const std::string t = Trim(value);
    unsigned pty = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), pty);
    // Decimal only, so "0x1F" fails with no reason, while "32" reads and fails below with one.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return false;
    if (pty > 31) {
        why = "a programme type is 0 to 31";
        return false;
    }
    p.programme.pty = static_cast<std::uint8_t>(pty);
    return true;
}

// The rest of the line, or what is between quotes, so that blanks at either
// end can be meant.
bool ReadText(const std::string& value, std::size_t most, std::string& out, std::string& why) {
    std::string t = Trim(value);
    // Quotes are stripped only as a pair at both ends, and the length below is counted without
    // them, so a quoted eight-character PS fits.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    if (t.size() > most) {
        why = "at most " + std::to_string(most) + " characters";
        return false;
    }
    for (unsigned char c : t) {
        if (c < 0x20 || c > 0x7E) {
            why = "printable ASCII only, which RDS's character table shares";
            return false;
        }
    }
    out = t;
    return true;
}

bool ReadPs(const std::string& value, Pending& p, std::string& why) { return ReadText(value, 8, p.programme.ps, why); }
bool ReadRt(const std::string& value, Pending& p, std::string& why) { return ReadText(value, 64, p.programme.rt, why); }

bool ReadFlag(const std::string& value, bool& out) {
    const std::string t = Trim(value);
    // Exactly 0 or 1; words such as "true" fail with no reason.
    if (t != "0" && t != "1") return false;
    out = t == "1";
    return true;
}
bool ReadTp(const std::string& value, Pending& p, std::string&) { return ReadFlag(value, p.programme.tp); }
bool ReadTa(const std::string& value, Pending& p, std::string&) { return ReadFlag(value, p.programme.ta); }

bool ReadShare(const std::string& value, double& out) {
    const std::string t = Trim(value);
    double v = 0;
    // from_chars, not strtod: a program whose locale writes a decimal comma
    // would have strtod stop at the point.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The negated range test also refuses "nan", which from_chars reads, since every comparison
    // with NaN is false.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !(v >= 0 && v <= 1)) return false;
    out = v;
    return true;
}
bool ReadErrorRate(const std::string& value, Pending& p, std::string&) { return ReadShare(value, p.rds.ErrorRate); }
bool ReadMissingRate(const std::string& value, Pending& p, std::string&) { return ReadShare(value, p.rds.MissingRate); }

// The table's order is the order of lookups, of Problems lines and of which station key is named
// when there is no PI.
constexpr struct {
    const char* key;
    Reader read;
    bool ofStation;  // a part of the station, which needs its PI
} kRdsSettings[] = {
    {"RdsAddress", ReadAddress, false},     {"RdsPI", ReadPi, false},           {"RdsPTY", ReadPty, true},
    {"RdsPS", ReadPs, true},                {"RdsRT", ReadRt, true},            {"RdsTP", ReadTp, true},
    {"RdsTA", ReadTa, true},                {"RdsErrorRate", ReadErrorRate, false},
    {"RdsMissingRate", ReadMissingRate, false},
};

}  // namespace

bool ReadRdsPi(const std::string& value, std::uint16_t& pi) {
    unsigned long v = 0;
    // Unlike RdsPI=, "none" is no value here and gives false.
    if (!ReadHex(value, 0xFFFF, v)) return false;
    pi = static_cast<std::uint16_t>(v);
    return true;
}

bool ReadRdsPty(const std::string& value, std::uint8_t& pty, std::string& why) {
    // A throwaway Pending only carries ReadPty's result out.
    Pending p;
    if (!ReadPty(value, p, why)) return false;
    pty = p.programme.pty;
    return true;
}

bool ReadRdsText(const std::string& value, std::size_t most, std::string& out, std::string& why) {
    return ReadText(value, most, out, why);
}

void ParseRdsSettings(std::optional<SettingValue> (*lookup)(const std::string& key, void* context), void* context,
                      SimConfig& c) {
    Pending p;
    std::string stationWhere;
    for (const auto& setting : kRdsSettings) {
        const auto value = lookup(setting.key, context);
        if (!value) continue;
        const std::string where = value->where.empty() ? "" : value->where + ": ";
        std::string why;
        if (!setting.read(value->text, p, why)) {
            c.Problems.push_back(where + "ignoring unreadable setting " + setting.key + "=" + value->text +
                                 (why.empty() ? "" : ": " + why));
        } else if (setting.ofStation && p.programmeKey.empty()) {
            p.programmeKey = setting.key;
            stationWhere = where;
        }
    }
    // A PI given with no station keys still puts a station on the air, with pty 0, blank PS and no
    // radio text.
    if (p.hasPi) p.rds.Station = p.programme;
    else if (!p.programmeKey.empty()) {
        c.Problems.push_back(stationWhere + "ignoring " + p.programmeKey + "=: no station is on the air without RdsPI=");
    }
    c.Rds = p.rds;
}

}  // namespace rastel::sim
