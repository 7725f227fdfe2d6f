#include "remote/rigctl_caps.h"

#include "common/format_freq.h"

#include "tuning/tuning_state.h"

namespace rastel {

// Protocol 1 of rigctld: the fixed lines, then setting=value lines up to
// "done". Receive only: one range, the tuner's, AM (vision is AM with a
// vestigial sideband) on VFO A, and no transmit range. The tuning steps are
// the three precisions; the filters are the channel widths, 7 MHz in bands 1
// and 2 and 8 MHz in band 3. The levels that can be read are RAWSTR and
// STRENGTH (Hamlib's bits 26 and 30); nothing can be set. The keys after the
// ranges are those Hamlib 4.5 writes: what a client may call (frequency and
// VFO only, no configuration or power conversions) and no timeout of ours.
// The FM radio is WFM (Hamlib's bit 6): its band, its 50 kHz raster and
// Hamlib's normal WFM passband, 230 kHz.
std::string DumpState(const TuningState& s, const RadioBand* radio) {
    // A kernel type tunes in the kernel's 62.5 kHz steps only.
    std::string steps = s.KernelType ? "0x1 62500\n" : "0x1 50000\n0x1 31250\n0x1 62500\n";
    std::string ranges = FormatFixed(s.Lowest() * 1e6, 6) + " " + FormatFixed(s.Highest() * 1e6, 6) + " 0x1 -1 -1 0x1 0x0\n";
    std::string filters = "0x1 7000000\n0x1 8000000\n";
    if (radio) {
        ranges += FormatFixed(radio->Low * 1e6, 6) + " " + FormatFixed(radio->High * 1e6, 6) + " 0x40 -1 -1 0x1 0x0\n";
        steps += "0x40 50000\n";
        filters += "0x40 230000\n";
    }
    return
        "1\n"  // protocol version
        "2\n"  // model: Hamlib's NET rigctl
        "0\n"  // ITU region
        // FormatFixed, not printf: under a locale with a decimal comma "%f"
        // would write "48250000,000000", which no Hamlib client reads.
        + ranges +
        "0 0 0 0 0 0 0\n"
        "0 0 0 0 0 0 0\n" + steps +
        "0 0\n" + filters +
        "0 0\n"
        "0\n"  // max RIT
        "0\n"  // max XIT
        "0\n"  // max IF shift
        "0\n"  // announces
        "\n"   // preamps: none
        "\n"   // attenuators: none
        "0x0\n"         // functions to get
        "0x0\n"         // functions to set
        "0x44000000\n"  // levels to get
        "0x0\n"         // levels to set
        "0x0\n"         // parameters to get
        "0x0\n"         // parameters to set
        "vfo_ops=0x0\n"
        "ptt_type=0x0\n"
        "targetable_vfo=0x0\n"
        "has_set_vfo=1\n"
        "has_get_vfo=1\n"
        "has_set_freq=1\n"
        "has_get_freq=1\n"
        "has_set_conf=0\n"
        "has_get_conf=0\n"
        "has_power2mW=0\n"
        "has_mW2power=0\n"
        "timeout=0\n"
        "rig_model=2\n"
        "done\n";
}

std::string DumpCaps(const TuningState& s, const RadioBand* radio) {
    const std::string model = s.KernelType ? std::string(s.KernelType->Name) : "FI1216 tuner";
    std::string steps = s.KernelType ? "\t62.5 kHz:   \tAM \n" : "\t50 kHz:   \tAM \n\t31.25 kHz:   \tAM \n\t62.5 kHz:   \tAM \n";
    // Appended piece by piece: GCC 12 warns falsely of a literal put before a string.
    const auto range = [](double low, double high, const char* mode) {
        std::string text = "\t";
        text += FormatFixed(low * 1e6, 0);
        text += " Hz - ";
        text += FormatFixed(high * 1e6, 0);
        text += " Hz\n\t\tVFO list: VFOA \n\t\tMode list: ";
        text += mode;
        text += " \n";
        return text;
    };
    std::string ranges = range(s.Lowest(), s.Highest(), "AM");
    std::string filters = "\t7 MHz:   \tAM \n\t8 MHz:   \tAM \n";
    if (radio) {
        ranges += range(radio->Low, radio->High, "WFM");
        steps += "\t50 kHz:   \tWFM \n";
        filters += "\t230 kHz:   \tWFM \n";
    }
    std::string out = "Caps dump for model: 2\nModel name:\t";
    out += model;
    out +=
        "\nMfg name:\tRastel\n"
        "Backend status:\tStable\n"
        "Rig type:\tReceiver\n"
        "PTT type:\tNone\n"
        "DCD type:\tNone\n"
        "Port type:\tNetwork link\n"
        "Has targetable VFO: N\n"
        "Has async data support: N\n"
        "Get level: RAWSTR(0..255/1) STRENGTH(-54..0/6) \n"
        "Set level: \n"
        "Mode list: ";
    out += radio ? "AM WFM " : "AM ";
    out +=
        "\nVFO list: VFOA \n"
        "TX ranges #1 for Rastel:\n"
        "RX ranges #1 for Rastel:\n";
    out += ranges;
    out += "Tuning steps:\n";
    out += steps;
    out += "Filters:\n";
    out += filters;
    out +=
        "Can set Frequency:\tY\n"
        "Can get Frequency:\tY\n"
        "Can set Mode:\tY\n"
        "Can get Mode:\tY\n"
        "Can set VFO:\tY\n"
        "Can get VFO:\tY\n"
        "Can get Level:\tY\n"
        "Can set Level:\tN\n"
        "Can get Info:\tY\n"
        "\n"
        "Overall backend warnings: 0\n";
    return out;
}

}  // namespace rastel
