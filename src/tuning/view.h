#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace rastel {

enum class AfcColor { White, Green, Red, Black };

// What the tuning core shows. The window implements it; tests record it.
class TuningView {
public:
    virtual ~TuningView() = default;
    virtual void SetCurFreqCaption(const std::string& text) = 0;                          // txCurFreq
    virtual void SetBandLimitCaptions(const std::string& low, const std::string& high) = 0;  // txLow, txHigh
    virtual void SetFreqGauge(int value) = 0;                                              // gFreq, 0..10000
    virtual void SetScrollPosition(int position) = 0;                                      // sbFreq
    virtual void SetChannelList(const std::vector<std::string>& lines) = 0;                // lbChannel
    virtual void SelectChannel(int line) = 0;
    virtual void CheckBandButton(int band) = 0;  // checks the button only; no band change follows
    virtual void SetAfcNeedle(int value) = 0;    // gAFC, 0..6
    virtual void SetAfcColor(AfcColor color) = 0;
    virtual void EnableStop(bool enabled) = 0;          // cbSTOP
    virtual void EnableStepButtons(bool enabled) = 0;   // the two scan and four step buttons
    // Lets every waiting input and paint event be handled, then returns.
    virtual void ProcessPendingEvents() = 0;
    // Handles input as it comes, for at most this long; may return earlier,
    // after an event has been handled.
    virtual void WaitForEvents(std::chrono::milliseconds atMost) = 0;
};

}  // namespace rastel
