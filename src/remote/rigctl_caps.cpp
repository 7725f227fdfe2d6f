#include "remote/rigctl_caps.h"

namespace rastel {

// Protocol 1 of rigctld: the fixed lines, then setting=value lines up to
// "done". Receive only: one range, 48.25 to 855.25 MHz, AM (vision is AM with
// a vestigial sideband) on VFO A, and no transmit range. The tuning steps are
// the three precisions; the filters are the channel widths, 7 MHz in bands 1
// and 2 and 8 MHz in band 3. The levels that can be read are RAWSTR and
// STRENGTH (Hamlib's bits 26 and 30); nothing can be set.
const std::string& DumpState() {
    static const std::string text =
        "1\n"  // protocol version
        "2\n"  // model: Hamlib's NET rigctl
        "0\n"  // ITU region
        "48250000.000000 855250000.000000 0x1 -1 -1 0x1 0x0\n"
        "0 0 0 0 0 0 0\n"
        "0 0 0 0 0 0 0\n"
        "0x1 50000\n"
        "0x1 31250\n"
        "0x1 62500\n"
        "0 0\n"
        "0x1 7000000\n"
        "0x1 8000000\n"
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
        "done\n";
    return text;
}

}  // namespace rastel
