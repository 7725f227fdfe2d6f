#include "export/frequency_export.h"

#include <cmath>
#include <limits>

#include "common/format_freq.h"

namespace rastel {

std::string ClipboardText(double lastFreq) { return FormatFreq(lastFreq); }

std::int32_t EditorValue(double lastFreq) {
    const double scaled = std::trunc(lastFreq * 10000);
    if (!(scaled >= std::numeric_limits<std::int32_t>::min() && scaled <= std::numeric_limits<std::int32_t>::max())) {
        return 0;  // never an undefined conversion
    }
    return static_cast<std::int32_t>(scaled);
}

void CopyFrequency(FrequencyExport& out, double lastFreq) { out.PutOnClipboard(ClipboardText(lastFreq)); }

void PasteToKanalox(FrequencyExport& out, Dialogs& dialogs, bool english, double lastFreq) {
    const std::string caption = english ? "Error while looking for Kanalox" : "Chyba při hledání Kanalox";
    switch (out.SendToEditor(EditorValue(lastFreq))) {
        case EditorHandOff::Sent:
            return;
        case EditorHandOff::NoMainWindow:
            dialogs.ShowMessage(english ? "Kanalox is not running" : "Kanalox není spuštěný", caption);
            return;
        case EditorHandOff::NoEditorWindow:
            dialogs.ShowMessage(english ? "Channel Editor in Kanalox is not running"
                                        : "Editor kanálů v Kanalox není spuštěný",
                                caption);
            return;
    }
}

}  // namespace rastel
