#pragma once
#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace rastel {

enum class AfcColor { White, Green, Red, Black };

// A band button of a kernel tuner type: its caption, the kernel's own
// comparison with the limit ("≤ 158", "> 442"), and the frequencies it
// holds ("158.0625–442 MHz").
struct BandButtonText {
    std::string Caption;
    std::string Range;
    friend bool operator==(const BandButtonText&, const BandButtonText&) = default;
};

// What the tuning core shows: each face implements it (the window its
// controls, rastelctl nothing but the event loop), tests record it.
class TuningView {
public:
    virtual ~TuningView() = default;
    virtual void ShowFrequency(const std::string& text) = 0;  // "175.25 MHz"
    virtual void ShowBandLimits(const std::string& low, const std::string& high) = 0;
    virtual void ShowFrequencyBar(int value) = 0;     // where in the band, 0..10000
    virtual void ShowScrollPosition(int position) = 0;  // the same scale, on the scroll bar
    // The band buttons for the type in use, whenever its bands are set; never
    // for the FI1216 module, whose buttons keep the captions they have.
    virtual void ShowBandButtons(const std::array<BandButtonText, 3>& buttons) { (void)buttons; }
    virtual void ShowChannelList(const std::vector<std::string>& lines) = 0;
    virtual void ShowChannel(int line) = 0;  // 0: the empty line
    virtual void ShowBand(int band) = 0;     // marks the band as chosen; no band change follows
    virtual void ShowPrecision(int index) = 0;
    virtual void ShowAfcNeedle(int value) = 0;  // 0..6
    virtual void ShowAfcColor(AfcColor color) = 0;
    virtual void EnableStop(bool enabled) = 0;
    virtual void EnableStepping(bool enabled) = 0;  // the two search and four step buttons
    // Lets every waiting input and paint event be handled, then returns.
    virtual void LetEventsRun() = 0;
    // Handles input as it comes, for at most this long; may return earlier,
    // after an event has been handled.
    virtual void WaitForEvents(std::chrono::milliseconds atMost) = 0;
};

}  // namespace rastel
