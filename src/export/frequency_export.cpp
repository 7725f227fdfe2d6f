/*
 * Turns the last frequency, in MHz, into the clipboard's text and the companion editor's number,
 * and hands it over through a FrequencyExport. When a companion window is missing, it is reported
 * through Dialogs in the interface language.
 */
#include "export/frequency_export.h"

#include <cmath>
#include <limits>

#include "common/format_freq.h"
#include "lang/messages.h"

namespace rastel {

std::string ClipboardText(double lastFreq) { return FormatFreq(lastFreq); }

std::int32_t EditorValue(double lastFreq) {
    // Units of 100 Hz are the MHz figure times 10000: 175.25 becomes 1752500. trunc drops any part
    // of a unit toward zero.
    const double scaled = std::trunc(lastFreq * 10000);
    // NaN fails both comparisons, so it gives 0, like any value beyond the int32 range.
    if (!(scaled >= std::numeric_limits<std::int32_t>::min() && scaled <= std::numeric_limits<std::int32_t>::max())) {
        return 0;  // never an undefined conversion
    }
    return static_cast<std::int32_t>(scaled);
}

void CopyFrequency(FrequencyExport& out, double lastFreq) { out.PutOnClipboard(ClipboardText(lastFreq)); }

void PasteToKanalox(FrequencyExport& out, Dialogs& dialogs, bool english, double lastFreq) {
    const text::KanaloxTexts& say = text::KanaloxMessages(english);
    // Sent needs no message; each missing window has a text of its own.
    switch (out.SendToEditor(EditorValue(lastFreq))) {
        case EditorHandOff::Sent:
            return;
        case EditorHandOff::NoMainWindow:
            dialogs.ShowMessage(say.NotRunning, say.Caption);
            return;
        case EditorHandOff::NoEditorWindow:
            dialogs.ShowMessage(say.EditorNotRunning, say.Caption);
            return;
    }
}

}  // namespace rastel
