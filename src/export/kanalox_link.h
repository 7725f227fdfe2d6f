#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/frequency_export.h"

namespace rastel {

// The X11 atom naming the ClientMessage that stands for a posted window
// message: data.l[0] is the message number, l[1] and l[2] its two parameters.
inline constexpr const char* kWindowMessageAtom = "_KANALOX_WINDOW_MESSAGE";

// Finds the companion's windows on the X display by the class part of their
// WM_CLASS, and posts the message to its editor. Opens a connection of its own
// each time, so it works whatever shows Rastel's window; with no X display the
// companion counts as not running.
class KanaloxLink {
public:
    explicit KanaloxLink(std::optional<std::string> display = std::nullopt) : display_(std::move(display)) {}

    EditorHandOff Send(std::uint32_t message, std::uint32_t firstParameter, std::int32_t secondParameter);

private:
    std::optional<std::string> display_;
};

}  // namespace rastel
