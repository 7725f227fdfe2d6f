#pragma once
#include <string_view>

namespace rastel::layout {

// Where each control of the main window sits, in client pixels of its
// parent. The window places its controls from this table and the tests check
// them against it. Labels size themselves to their text: of those, only the
// position holds (and of txHigh its right edge).
struct Placement {
    std::string_view name;
    int left, top, width, height;
    bool sizesToText = false;
};

inline constexpr int kClientWidth = 405;
inline constexpr int kClientHeight = 212;
inline constexpr int kHighLabelRightEdge = 402;

inline constexpr Placement kControls[] = {
    {"GroupBox1", 4, 0, 65, 73},
    {"rbLow", 8, 16, 49, 17},
    {"rbMid", 8, 32, 49, 17},
    {"rbHigh", 8, 48, 49, 17},
    {"GroupBox2", 72, 0, 257, 73},
    {"cbxFast", 8, 16, 161, 17},
    {"cbxPLLdisable", 172, 16, 89, 17},
    {"Label1", 8, 32, 81, 13, true},
    {"lbRatio", 8, 48, 241, 21},
    {"GroupBox3", 332, 0, 65, 73},
    {"gAFC", 8, 37, 49, 28},
    {"txCurFreq", 4, 84, 45, 13, true},
    {"cbClipboard", 92, 80, 77, 21},
    {"cbKanaloxPaste", 172, 80, 81, 21},
    {"gFreq", 4, 104, 249, 20},
    {"txChannel", 264, 108, 42, 13, true},
    {"lbChannel", 312, 104, 89, 21},
    {"sbFreq", 4, 128, 397, 14},
    {"txLow", 4, 144, 28, 13, true},
    {"txHigh", 372, 144, 30, 13, true},
    {"cbScanDown", 96, 152, 73, 25},
    {"cbSTOP", 168, 152, 73, 25},
    {"cbScanUp", 240, 152, 73, 25},
    {"cbRev", 96, 184, 33, 25},
    {"cbRev0", 136, 184, 33, 25},
    {"cbFwd0", 240, 184, 33, 25},
    {"cbFwd", 280, 184, 33, 25},
};

// A control's place, found while compiling: a name the table lacks does not build.
consteval const Placement& Of(std::string_view name) {
    for (const Placement& p : kControls) {
        if (p.name == name) return p;
    }
    throw "no such control in the layout";
}

}  // namespace rastel::layout
