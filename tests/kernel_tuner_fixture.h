/*
 * Reads a text table of tuner types, line by line, into KernelType records, each holding params
 * blocks that in turn hold their bands. KernelTable parses the file on its first call and keeps
 * the result for the rest of the process. The file's order is enforced: "type" or "refused" lines
 * with numbers rising by one, "params KIND field..." only after a type that is not refused, "band"
 * only after params, and every params block must have at least one band. Any mistake throws
 * FixtureError, prefixed with file and line. The rest formats writes as hex, gathers mismatches,
 * and selects types by whether they were refused.
 */
#pragma once
// The kernel's table of analog tuner types as data/kernel_tuner_types.txt
// transcribes it, read for the tests that hold Rastel's tuner room against
// the kernel: television (tuner_types_test.cpp) and FM radio
// (tuner_radio_test.cpp). Nothing here is Rastel's: the tests' models of the
// kernel's code work on these records alone.
#include <charconv>
#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tuner/tuner_types.h"

namespace rastel::kernel_fixture {

// ---------------------------------------------------------------------------
// The kernel's table, as data/kernel_tuner_types.txt has it.

enum class Kind { Pal, Secam, Ntsc, Digital };

// One band of a params block; bands are kept in the order the file lists them.
struct KernelBand {
    std::uint16_t limit = 0;  // 62.5 kHz units, as the kernel's unsigned short holds it
    std::uint8_t config = 0, cb = 0;
};

// struct tuner_params, the fields simple_set_tv_freq reads and the FM ones beside.
struct KernelParams {
    Kind kind = Kind::Pal;
    bool cb_first_if_lower_freq = false, has_tda9887 = false, port1_fm_high_sensitivity = false,
         port2_fm_high_sensitivity = false, fm_gain_normal = false, intercarrier_mode = false,
         port1_active = false, port2_active = false, port1_invert_for_secam_lc = false,
         port2_invert_for_secam_lc = false, port1_set_for_fm_mono = false, default_pll_gating_18 = false;
    int radio_if = 0;
    int default_top_low = 0, default_top_mid = 0, default_top_high = 0;
    int default_top_secam_low = 0, default_top_secam_mid = 0, default_top_secam_high = 0;
    std::uint16_t iffreq = 0;
    std::vector<KernelBand> ranges;
};

struct KernelType {
    int number = 0;
    std::string macro, name;
    // Set by a "refused" line, whose fifth word becomes why; such a type can take no params.
    bool refused = false;
    std::string why;  // absent, other-driver, digital-only
    std::vector<KernelParams> params;
};

struct FixtureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline std::string Where(int line) { return std::string(RASTEL_KERNEL_TUNER_TYPES) + ":" + std::to_string(line) + ": "; }

// "16*140.25" or "16*169" as the C compiler takes it: a double product
// truncated to the unsigned short of the kernel's struct.
inline std::uint16_t Units(std::string_view text, int line) {
    // The text must be exactly "16*" followed by a number; a factor other than 16 is an error, not
    // a different scale.
    const auto star = text.find('*');
    if (star == std::string_view::npos || text.substr(0, star) != "16")
        throw FixtureError(Where(line) + "not 16*MHz: " + std::string(text));
    const std::string_view mhz = text.substr(star + 1);
    double value = 0;
    const auto [end, ec] = std::from_chars(mhz.data(), mhz.data() + mhz.size(), value);
    // Keeping the value under 4096 keeps 16 * value under 65536, so the cast below cannot wrap.
    if (ec != std::errc() || end != mhz.data() + mhz.size() || !(value > 0 && value < 4096))
        throw FixtureError(Where(line) + "not a frequency: " + std::string(text));
    // The conversion truncates: 16*140.25 gives 2244.0 and so 2244, and 16*169 gives 2704.
    return static_cast<std::uint16_t>(16 * value);
}

inline int Integer(std::string_view text, int base, int line) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be consumed, so "12a" is refused rather than read as 12.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        throw FixtureError(Where(line) + "not a number: " + std::string(text));
    return value;
}

// "0x8e", or "0x01+4" as the Samsung entries write their band bytes.
inline std::uint8_t Byte(std::string_view text, int line) {
    if (text.substr(0, 2) != "0x") throw FixtureError(Where(line) + "not a hex byte: " + std::string(text));
    text.remove_prefix(2);
    int value = 0;
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        // The part before '+' is hex and the part after it is decimal: "0x01+4" gives 1 + 4 = 5,
        // and "0x8e" gives 142.
        value = Integer(text.substr(0, plus), 16, line) + Integer(text.substr(plus + 1), 10, line);
    } else {
        value = Integer(text, 16, line);
    }
    // Catches a sum such as "0xff+1" that would not fit in a byte.
    if (value < 0 || value > 0xFF) throw FixtureError(Where(line) + "not a byte: " + std::string(text));
    return static_cast<std::uint8_t>(value);
}

// A flag is set by its bare name and a number needs "=value". A flag given a value, or a number
// without one, falls through to the unknown-field error.
inline void SetField(KernelParams& p, std::string_view field, int line) {
    const auto eq = field.find('=');
    const std::string_view name = field.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : field.substr(eq + 1);
    // Member pointers let one lookup set any of the fields; the maps are rebuilt on every call.
    const std::map<std::string_view, bool KernelParams::*> bits = {
        {"cb_first_if_lower_freq", &KernelParams::cb_first_if_lower_freq},
        {"has_tda9887", &KernelParams::has_tda9887},
        {"port1_fm_high_sensitivity", &KernelParams::port1_fm_high_sensitivity},
        {"port2_fm_high_sensitivity", &KernelParams::port2_fm_high_sensitivity},
        {"fm_gain_normal", &KernelParams::fm_gain_normal},
        {"intercarrier_mode", &KernelParams::intercarrier_mode},
        {"port1_active", &KernelParams::port1_active},
        {"port2_active", &KernelParams::port2_active},
        {"port1_invert_for_secam_lc", &KernelParams::port1_invert_for_secam_lc},
        {"port2_invert_for_secam_lc", &KernelParams::port2_invert_for_secam_lc},
        {"port1_set_for_fm_mono", &KernelParams::port1_set_for_fm_mono},
        {"default_pll_gating_18", &KernelParams::default_pll_gating_18},
    };
    const std::map<std::string_view, int KernelParams::*> numbers = {
        {"radio_if", &KernelParams::radio_if},
        {"default_top_low", &KernelParams::default_top_low},
        {"default_top_mid", &KernelParams::default_top_mid},
        {"default_top_high", &KernelParams::default_top_high},
        {"default_top_secam_low", &KernelParams::default_top_secam_low},
        {"default_top_secam_mid", &KernelParams::default_top_secam_mid},
        {"default_top_secam_high", &KernelParams::default_top_secam_high},
    };
    if (const auto b = bits.find(name); b != bits.end() && value.empty()) {
        p.*(b->second) = true;
    } else if (const auto n = numbers.find(name); n != numbers.end() && !value.empty()) {
        p.*(n->second) = Integer(value, 10, line);
    } else if (name == "iffreq" && !value.empty()) {
        p.iffreq = Units(value, line);
    } else {
        throw FixtureError(Where(line) + "unknown field: " + std::string(field));
    }
}

// Splits on spaces and tabs. A word starting with a quote runs to the next quote and keeps both
// quotes, so a name may contain spaces. An unclosed quote throws without a line, which the caller
// adds.
inline std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
        } else if (line[i] == '"') {
            const auto close = line.find('"', i + 1);
            if (close == std::string_view::npos) throw FixtureError("an unclosed quote");
            words.push_back(line.substr(i, close + 1 - i));
            i = close + 1;
        } else {
            const auto end = line.find_first_of(" \t", i);
            words.push_back(line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
            i = end == std::string_view::npos ? line.size() : end;
        }
    }
    return words;
}

inline std::vector<KernelType> ReadKernelTable() {
    std::ifstream in(RASTEL_KERNEL_TUNER_TYPES);
    if (!in) throw FixtureError(Where(0) + "cannot be read");
    std::vector<KernelType> types;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        std::string_view rest = text;
        // '#' to the end of the line, but not inside a kernel name.
        bool quoted = false;
        // A quote toggles the state, so a '#' after an unmatched quote is kept and Words then
        // reports the unclosed quote.
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '"') quoted = !quoted;
            if (rest[i] == '#' && !quoted) {
                rest = rest.substr(0, i);
                break;
            }
        }
        std::vector<std::string_view> w;
        try {
            w = Words(rest);
        } catch (const FixtureError& e) {
            throw FixtureError(Where(line) + e.what());
        }
        if (w.empty()) continue;
        if (w[0] == "type" || w[0] == "refused") {
            // A type line has four words and a refused line five. The name word must start with a
            // quote, and Words guarantees it then ends with one, so stripping one character from
            // each end is sound.
            if (w.size() != (w[0] == "type" ? 4u : 5u) || w[3].size() < 2 || w[3].front() != '"')
                throw FixtureError(Where(line) + "a type is: type NUMBER MACRO \"NAME\" (refused: and WHY)");
            KernelType t;
            t.number = Integer(w[1], 10, line);
            t.macro = w[2];
            t.name = w[3].substr(1, w[3].size() - 2);
            t.refused = w[0] == "refused";
            if (t.refused) t.why = w[4];
            // The first type may carry any number; each later one must be exactly one more than
            // the type before it.
            if (!types.empty() && t.number != types.back().number + 1)
                throw FixtureError(Where(line) + "type " + std::to_string(t.number) + " out of order");
            types.push_back(std::move(t));
        } else if (w[0] == "params") {
            // Params need a preceding type that is not refused, and a kind word after "params".
            if (types.empty() || types.back().refused || w.size() < 2)
                throw FixtureError(Where(line) + "params belong to a type");
            KernelParams p;
            const std::map<std::string_view, Kind> kinds = {
                {"pal", Kind::Pal}, {"secam", Kind::Secam}, {"ntsc", Kind::Ntsc}, {"digital", Kind::Digital}};
            const auto k = kinds.find(w[1]);
            if (k == kinds.end()) throw FixtureError(Where(line) + "unknown params kind " + std::string(w[1]));
            p.kind = k->second;
            for (std::size_t i = 2; i < w.size(); ++i) SetField(p, w[i], line);
            types.back().params.push_back(std::move(p));
        } else if (w[0] == "band") {
            if (types.empty() || types.back().params.empty() || w.size() != 4)
                throw FixtureError(Where(line) + "a band is: band LIMIT CONFIG CB, after its params");
            // A band always joins the latest params block of the latest type.
            types.back().params.back().ranges.push_back({Units(w[1], line), Byte(w[2], line), Byte(w[3], line)});
        } else {
            throw FixtureError(Where(line) + "unknown line: " + std::string(w[0]));
        }
    }
    // Checked after the whole file has been read, so the error names the last line of the file,
    // not the type's own line.
    for (const KernelType& t : types)
        for (const KernelParams& p : t.params)
            if (p.ranges.empty()) throw FixtureError(Where(line) + "type " + std::to_string(t.number) + " has params without bands");
    return types;
}

inline const std::vector<KernelType>& KernelTable() {
    // A function-local static is initialised once, even with several threads. If reading throws,
    // the next call tries again.
    static const std::vector<KernelType> table = ReadKernelTable();
    return table;
}

// One write of the kernel's, to its 7-bit address.
struct Write {
    // Seven-bit form; Text shifts it to the eight-bit write address.
    std::uint8_t addr7 = 0;
    std::vector<std::uint8_t> bytes;
};

// ---------------------------------------------------------------------------
// Both sides written the same way, so a difference shows byte for byte.

inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
    // Upper-case pairs separated by single spaces, for example {0x0D, 0x8E} gives "0D 8E"; an
    // empty vector gives an empty string.
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::uint8_t b : bytes) {
        if (!s.empty()) s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// "C2: 0D 63 8E 90; C2: 9E 60", with 8-bit write addresses.
inline std::string Text(const std::vector<Write>& writes) {
    std::string s;
    for (const Write& w : writes) {
        if (!s.empty()) s += "; ";
        // Shifting left by one gives the write address: 0x61 becomes 0xC2.
        s += Hex({static_cast<std::uint8_t>(w.addr7 << 1)}) + ": " + Hex(w.bytes);
    }
    return s;
}

inline std::string Text(const std::vector<I2cWrite>& writes) {
    std::string s;
    for (const I2cWrite& w : writes) {
        if (!s.empty()) s += "; ";
        // Address is printed as it stands, without the shift applied to Write's addr7.
        s += Hex({w.Address}) + ": " + Hex(w.Bytes);
    }
    return s;
}
// Mismatches gathered, so that one test says every one of them, not the first.
struct Findings {
    std::vector<std::string> lines;
    // Every check is counted, whether or not it matched, so the report can say "3 of 120 cases
    // differ".
    long cases = 0;
    void Check(bool same, const std::string& what) {
        ++cases;
        if (!same) lines.push_back(what);
    }
    std::string Report() const {
        std::string s = std::to_string(lines.size()) + " of " + std::to_string(cases) + " cases differ:\n";
        // Lists at most 200 mismatches, then "..." for the rest; the count in the first line still
        // covers them all.
        for (std::size_t i = 0; i < lines.size() && i < 200; ++i) s += "  " + lines[i] + "\n";
        if (lines.size() > 200) s += "  ...\n";
        return s;
    }
};

// 0x61 shifted left once is 0xC2, the value of kTunerAddress8.
inline constexpr std::uint8_t kTunerAddress7 = 0x61;  // 0xC2 on Rastel's bus
inline constexpr std::uint8_t kTunerAddress8 = 0xC2;

// The kernel's types tuner-simple drives for television, and the others.
inline std::vector<const KernelType*> Analog(bool refused) {
    // Analog(false) gives the types that were not refused and Analog(true) the refused ones. The
    // pointers point into the static table and stay valid for the life of the program.
    std::vector<const KernelType*> out;
    for (const KernelType& t : KernelTable())
        if (t.refused == refused) out.push_back(&t);
    return out;
}

}  // namespace rastel::kernel_fixture
