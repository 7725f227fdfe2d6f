#pragma once

namespace rastel::app {

// What the program answers before Qt starts, so that it works without a display.
extern const char kUsage[];
extern const char kVersion[];

// A display to show the window on: DISPLAY, WAYLAND_DISPLAY, a platform
// chosen by QT_QPA_PLATFORM or by -platform among the arguments.
bool HasDisplay(int argc, char** argv);

}  // namespace rastel::app
