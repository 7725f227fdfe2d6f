#pragma once
#include "export/frequency_export.h"
#include "export/kanalox_link.h"

namespace rastel {

// The clipboard through Qt, the companion through X11.
class QtExport final : public FrequencyExport {
public:
    void PutOnClipboard(const std::string& text) override;
    EditorHandOff SendToEditor(std::int32_t value) override;

private:
    KanaloxLink link_;
};

}  // namespace rastel
