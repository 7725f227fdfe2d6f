#pragma once
#include <cstdint>
#include <string>

#include "common/dialogs.h"

namespace rastel {

inline constexpr std::uint32_t kKanaloxMessage = 0x0400 + 100;  // 1124
inline constexpr const char* kKanaloxMainClass = "TFormMainKanalox";
inline constexpr const char* kKanaloxEditorClass = "TFormEditKanalox";

enum class EditorHandOff { Sent, NoMainWindow, NoEditorWindow };

// Where the frequency goes: the clipboard, and the companion's editor window.
class FrequencyExport {
public:
    virtual ~FrequencyExport() = default;
    virtual void PutOnClipboard(const std::string& text) = 0;
    // Posts message 1124 with parameters 0 and value to the editor window,
    // provided the companion's main and editor windows both exist.
    virtual EditorHandOff SendToEditor(std::int32_t value) = 0;
};

// The clipboard text for a frequency: "175.25", "170".
std::string ClipboardText(double lastFreq);

// The frequency in units of 100 Hz, as the companion expects it.
std::int32_t EditorValue(double lastFreq);

void CopyFrequency(FrequencyExport& out, double lastFreq);

// Hands the frequency to the companion's editor; a missing window is reported
// in the interface language.
void PasteToKanalox(FrequencyExport& out, Dialogs& dialogs, bool english, double lastFreq);

}  // namespace rastel
