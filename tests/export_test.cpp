/*
 * Tests the frequency export: the clipboard text, the editor's integer value, and the hand-off to
 * the companion program's editor, with an error box in the interface language when its windows are
 * missing. FakeExport keeps every clipboard text, but keeps a sent value only when its answer is
 * Sent.
 */
#include "export/frequency_export.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace rastel {
namespace {

struct FakeExport : FrequencyExport {
    EditorHandOff answer = EditorHandOff::Sent;
    std::vector<std::string> clipboard;
    std::vector<std::int32_t> sent;
    void PutOnClipboard(const std::string& text) override { clipboard.push_back(text); }
    EditorHandOff SendToEditor(std::int32_t value) override {
        // Because only a Sent answer is recorded, each failing case in the loop below can check
        // that nothing reached the editor.
        if (answer == EditorHandOff::Sent) sent.push_back(value);
        return answer;
    }
};

TEST(Export, ClipboardGetsTheFrequencyWithoutUnit) {
    FakeExport out;
    CopyFrequency(out, 170);
    CopyFrequency(out, 48.3125);
    CopyFrequency(out, 175.25);
    EXPECT_EQ(out.clipboard, (std::vector<std::string>{"170", "48.3125", "175.25"}));
}

// The expected values are the MHz times 10000: 175.25 gives 1752500 and 48.3125 gives 483125;
// 1e300, far beyond an int32, is expected to give 0.
TEST(Export, EditorGetsUnitsOf100Hz) {
    EXPECT_EQ(EditorValue(175.25), 1752500);
    EXPECT_EQ(EditorValue(855.25), 8552500);
    EXPECT_EQ(EditorValue(48.3125), 483125);
    EXPECT_EQ(EditorValue(1e300), 0);
}

TEST(Export, MissingCompanionWindowsAreReportedInTheInterfaceLanguage) {
    const struct {
        EditorHandOff answer;
        bool english;
        testing::Box box;
    } cases[] = {
        {EditorHandOff::NoMainWindow, true, {"plain", "Kanalox is not running", "Error while looking for Kanalox"}},
        {EditorHandOff::NoEditorWindow, true,
         {"plain", "Channel Editor in Kanalox is not running", "Error while looking for Kanalox"}},
        {EditorHandOff::NoMainWindow, false, {"plain", "Kanalox není spuštěný", "Chyba při hledání Kanalox"}},
        {EditorHandOff::NoEditorWindow, false,
         {"plain", "Editor kanálů v Kanalox není spuštěný", "Chyba při hledání Kanalox"}},
    };
    for (const auto& c : cases) {
        FakeExport out;
        out.answer = c.answer;
        testing::RecordingDialogs dialogs;
        PasteToKanalox(out, dialogs, c.english, 175.25);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0], c.box);
        EXPECT_TRUE(out.sent.empty());
    }
    // With the default answer Sent, the same call shows no box and sends 1752500.
    FakeExport out;
    testing::RecordingDialogs dialogs;
    PasteToKanalox(out, dialogs, true, 175.25);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(out.sent, std::vector<std::int32_t>{1752500});
}

}  // namespace
}  // namespace rastel
