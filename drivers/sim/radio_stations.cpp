/*
 * Reads the simulator's FM station list and RDS programmes from two settings, falling back to a
 * built-in list, and models what the tuner's status byte reports when tuned near those stations.
 * ParseRadioSettings reads RadioStations= first, because RadioRds= entries attach by frequency to
 * stations already in the list. Rejected entries become lines in SimConfig::Problems and do not
 * stop the parse. RadioModel then answers level, stereo and RDS questions for a tuned frequency.
 */
#include "radio_stations.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "setting_text.h"
#include "shared/number_text.h"
#include "sim_config.h"

namespace rastel::sim {

namespace {

bool ReadMHz(const std::string& text, double& out) {
    const std::string t = Trim(text);
    double v = 0;
    // from_chars, not strtod: the program's locale may have a decimal comma.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole trimmed text must parse, so "88.5x" or an empty field is refused, as are
    // infinities and NaN.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

std::string RangeText() {
    return "the radio tunes " + driver::Fixed(kRadioLowestMHz, 2) + " to " + driver::Fixed(kRadioHighestMHz, 2) + " MHz";
}

// Pieces of a value cut at `cut` outside double quotes, each trimmed, the
// quotes kept for the field's own reader.
std::vector<std::string> Cut(const std::string& value, char cut) {
    // Starts with one piece, so even an empty value yields a single empty field.
    std::vector<std::string> pieces(1);
    bool quoted = false;
    for (char ch : value) {
        // A quote toggles the quoted state and is itself kept in the piece.
        if (ch == '"') quoted = !quoted;
        if (ch == cut && !quoted) {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(ch);
        }
    }
    for (std::string& p : pieces) p = Trim(p);
    return pieces;
}

struct Refusal {
    std::string piece, why;
};

// MHz, MHz:signal or MHz:signal:stereo|mono.
bool ReadStation(const std::string& item, RadioStation& s, std::string& why) {
    const std::vector<std::string> fields = Cut(item, ':');
    // fields[0] always exists, since Cut returns at least one piece.
    if (fields.size() > 3) {
        why = "a station is MHz, MHz:signal or MHz:signal:stereo|mono";
        return false;
    }
    if (!ReadMHz(fields[0], s.MHz)) {
        why = "not a frequency in MHz";
        return false;
    }
    // The range check is inclusive at both ends.
    if (s.MHz < kRadioLowestMHz || s.MHz > kRadioHighestMHz) {
        why = "no FM frequency: " + RangeText();
        return false;
    }
    if (fields.size() > 1) {
        const std::string& t = fields[1];
        int signal = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), signal);
        // The whole field must be an integer from 1 to 7. An omitted signal or mode keeps the
        // RadioStation default.
        if (t.empty() || ec != std::errc() || end != t.data() + t.size() || signal < 1 || signal > 7) {
            why = "a signal is 1 to 7, the status byte's level on the station";
            return false;
        }
        s.Signal = signal;
    }
    if (fields.size() > 2) {
        const std::string mode = Lower(fields[2]);
        if (mode != "stereo" && mode != "mono") {
            why = "stereo or mono";
            return false;
        }
        s.Stereo = mode == "stereo";
    }
    return true;
}

// Frequencies within half a kHz count as the same station, both for duplicates and for the RDS
// lookup.
bool SameFrequency(double a, double b) { return std::fabs(a - b) < 0.0005; }

// Entries separated by commas and blanks, as Stations= has them.
void ReadStations(const std::string& value, std::vector<RadioStation>& out, std::vector<Refusal>& bad) {
    // "none" in any letter case gives an empty list, which ParseRadioSettings keeps instead of the
    // defaults.
    if (Lower(Trim(value)) == "none") return;
    ForEachListed(
        value,
        [&](const std::string& item) {
            RadioStation s;
            std::string why;
            if (!ReadStation(item, s, why)) {
                bad.push_back({item, why});
            } else if (std::any_of(out.begin(), out.end(), [&](const RadioStation& o) { return SameFrequency(o.MHz, s.MHz); })) {
                bad.push_back({item, "a station is there already"});
            } else {
                out.push_back(s);
            }
        },
        [&](const std::string& whole, const std::string& fraction) {
            // Reported as a refusal that suggests the dotted form: whole 88 and fraction 5 give
            // 88,5 and the hint 88.5.
            bad.push_back({whole + "," + fraction, "a decimal comma; write " + whole + "." + fraction});
        });
}

// MHz:PI[:PTY[:PS[:RT]]], entries separated by semicolons.
void ReadRds(const std::string& value, std::vector<RadioStation>& stations, std::vector<Refusal>& bad) {
    for (const std::string& entry : Cut(value, ';')) {
        // Empty entries, such as one after a trailing semicolon, are skipped.
        if (entry.empty()) continue;
        const std::vector<std::string> f = Cut(entry, ':');
        double mhz = 0;
        RdsProgramme p;
        std::string why;
        if (f.size() < 2 || f.size() > 5) {
            bad.push_back({entry, "an entry is MHz:PI[:PTY[:PS[:RT]]]"});
            continue;
        }
        if (!ReadMHz(f[0], mhz)) {
            bad.push_back({entry, "not a frequency in MHz: " + f[0]});
            continue;
        }
        // RDS attaches only to a station already in the list, found by SameFrequency.
        const auto station = std::find_if(stations.begin(), stations.end(),
                                          [&](const RadioStation& s) { return SameFrequency(s.MHz, mhz); });
        if (station == stations.end()) {
            bad.push_back({entry, "no radio station at " + f[0] + " MHz"});
            continue;
        }
        if (!ReadRdsPi(f[1], p.pi)) {
            bad.push_back({entry, "not a PI in hex (2201): " + f[1]});
            continue;
        }
        // Optional fields are read in order, and the first bad one refuses the whole entry.
        if (f.size() > 2 && !ReadRdsPty(f[2], p.pty, why)) {
            bad.push_back({entry, (why.empty() ? "not a programme type" : why) + ": " + f[2]});
            continue;
        }
        if (f.size() > 3 && !ReadRdsText(f[3], 8, p.ps, why)) {
            bad.push_back({entry, "its name: " + why});
            continue;
        }
        if (f.size() > 4 && !ReadRdsText(f[4], 64, p.rt, why)) {
            bad.push_back({entry, "its text: " + why});
            continue;
        }
        // A later entry for the same station replaces an earlier one's programme.
        station->Rds = p;
    }
}

RdsProgramme Programme(std::uint16_t pi, std::uint8_t pty, const char* ps, const char* rt) {
    RdsProgramme p;
    p.pi = pi;
    p.pty = pty;
    p.ps = ps;
    p.rt = rt;
    return p;
}

}  // namespace

std::vector<RadioStation> DefaultRadioStations() {
    return {
        {68.0, 5, false, std::nullopt},
        {82.5, 6, true, std::nullopt},
        {88.5, 7, true, Programme(0x2201, 10, "RADIO A", "Hits around the clock")},
        {91.3, 3, false, std::nullopt},
        {95.8, 6, true, Programme(0x2202, 1, "NEWS 24", "News on the hour, every hour")},
        {100.0, 7, true, Programme(0x2203, 14, "CLASSIC", "")},
        {104.4, 4, false, std::nullopt},
        {107.7, 5, true, Programme(0x2204, 5, "CAMPUS", "The student station")},
    };
}

void ParseRadioSettings(std::optional<SettingValue> (*lookup)(const std::string& key, void* context), void* context,
                        SimConfig& c) {
    const auto stations = lookup("RadioStations", context);
    const auto rds = lookup("RadioRds", context);
    // Prefixes each refusal with where the setting came from, when that is known.
    const auto said = [&](const std::optional<SettingValue>& v, const std::string& key, const std::vector<Refusal>& bad) {
        const std::string where = v->where.empty() ? "" : v->where + ": ";
        for (const Refusal& r : bad) c.Problems.push_back(where + "ignoring " + key + "= entry " + r.piece + ": " + r.why);
    };
    // Without FM, both settings are ignored. A problem is recorded only for one given with
    // non-blank text.
    if (!c.Type || !c.Type->HasFm) {
        const std::string tuner = c.Type ? "tuner type " + std::to_string(c.Type->Number) + " (" + std::string(c.Type->Name) +
                                               ") has no FM"
                                         : "the FI1216 module has no FM";
        for (const auto* v : {&stations, &rds}) {
            if (*v && !Trim((*v)->text).empty()) {
                const std::string where = (*v)->where.empty() ? "" : (*v)->where + ": ";
                c.Problems.push_back(where + "ignoring " + (v == &stations ? "RadioStations" : "RadioRds") + "=: " + tuner);
            }
        }
        return;
    }
    // An absent key gives the defaults. A present key, even "none", replaces them.
    if (stations) {
        std::vector<Refusal> bad;
        ReadStations(stations->text, c.RadioStations, bad);
        said(stations, "RadioStations", bad);
    } else {
        c.RadioStations = DefaultRadioStations();
    }
    // Reading RDS after the stations lets it attach to the default stations as well as listed
    // ones.
    if (rds) {
        std::vector<Refusal> bad;
        ReadRds(rds->text, c.RadioStations, bad);
        said(rds, "RadioRds", bad);
    }
}

int RadioModel::Level(double tunedMHz, bool* stereo) const {
    int best = 0;
    bool bestStereo = false;
    for (const RadioStation& s : Stations) {
        const double steps = std::fabs(tunedMHz - s.MHz) / kStepMHz;
        // Each step off costs two levels, rounded: Signal 6 one step away gives floor(6 - 2 + 0.5)
        // = 4, and half a step away gives 5. The strongest station wins, with ties going to the
        // first.
        const int level = std::max(0, static_cast<int>(std::floor(s.Signal - 2 * steps + 0.5)));
        if (level > best) {
            best = level;
            bestStereo = s.Stereo;
        }
    }
    // Stereo needs the strongest station to be a stereo one and its level to reach kStereoLevel.
    if (stereo) *stereo = bestStereo && best >= kStereoLevel;
    return std::min(best, 7);
}

std::uint8_t RadioModel::StatusByte(const tuner_table::TunerType& type, double tunedMHz, bool tuned,
                                    bool pllDisabled) const {
    // An untuned tuner gives an all-zero status byte.
    if (!tuned) return 0;
    bool stereo = false;
    const int level = Level(tunedMHz, &stereo);
    // Bit 0x40 is set unless the PLL is disabled, and the level, at most 7, occupies the low three
    // bits.
    std::uint8_t status = pllDisabled ? 0 : 0x40;
    switch (type.FmStereoRule) {
        case tuner_table::FmStereo::Level4:
            // The MK3 family has no stereo bit: the kernel takes a reading of
            // exactly 4 in the level bits for stereo. Taken here to be how the
            // chip reads: its ADC, which in radio mode measures the level,
            // reads the stereo decoder's pilot indicator instead while the
            // pilot is decoded, and that reads 4; so a stereo station shows a
            // flat top of 4 where it is strong enough, its shoulders the
            // level below, and a mono station the level alone, 4 included,
            // which the kernel then takes for stereo as a real one would be.
            status |= static_cast<std::uint8_t>(stereo ? kStereoLevel : level);
            break;
        case tuner_table::FmStereo::Bit4:
        case tuner_table::FmStereo::Always:
            // Bit4 and Always are handled alike here: the level plus 0x10 for stereo.
            status |= static_cast<std::uint8_t>(level | (stereo ? 0x10 : 0));
            break;
    }
    return status;
}

const RadioStation* RadioModel::Heard(double tunedMHz) const {
    const RadioStation* heard = nullptr;
    for (const RadioStation& s : Stations) {
        const double off = std::fabs(tunedMHz - s.MHz);
        // The nearest station within kRdsReachMHz, with a little slack for rounding, is heard. Of
        // two equally near, the first listed is kept.
        if (off <= kRdsReachMHz + 1e-9 && (!heard || off < std::fabs(tunedMHz - heard->MHz))) heard = &s;
    }
    return heard;
}

}  // namespace rastel::sim
