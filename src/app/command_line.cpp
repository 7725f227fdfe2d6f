/*
 * Supplies the help and version texts, and a test for a display, so main can answer before
 * QApplication exists and exit with a message instead of failing inside Qt.
 */
#include "app/command_line.h"

#include <cstdlib>
#include <cstring>

#include "rastel/version.h"

namespace rastel::app {

// Printed by main when the first argument is --help, and only then.
const char kUsage[] =
    "Usage: rastel [/eng | /debug] [Qt options]\n"
    "       rastel --help | --version\n"
    "Tunes an FI1216-class PAL TV tuner over the I2C bus.\n"
    "\n"
    "  /eng       English interface, whatever the locale\n"
    "  /debug     after start-up, show the tuner's bus address\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The main window's context menu (a right click) opens its other windows,\n"
    "and their keys open them from any window of the program:\n"
    "  Ctrl+B     the band survey: every station of the bands, table and map\n"
    "  Ctrl+P     the picture of the card, live; in it Page Up and Page Down\n"
    "             the next channel, Left and Right one step (with Ctrl\n"
    "             2 MHz), S a snapshot into the pictures folder\n"
    "  Ctrl+R     the FM radio, on a tuner that has one\n"
    "\n"
    "The bus driver, the simulated tuner and the remote control are set in\n"
    "ativideo.ini: see rastel(1) and ativideo.ini(5).\n";

// The version macro is joined to the surrounding literals at compile time, so the text is one
// constant string.
const char kVersion[] =
    "rastel " RASTEL_VERSION "\n"
    "Copyright (C) 2026 The Rastel developers\n"
    "License GPL-2.0-or-later <https://www.gnu.org/licenses/old-licenses/gpl-2.0.html>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

namespace {
// True only when the variable exists and is not empty, so DISPLAY set to an empty string counts as
// no display.
bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}
}  // namespace

// Any one of the three variables, or a -platform or --platform option anywhere after the program
// name, counts as a display. Only the option's presence is checked, not its value. When this
// returns false, main prints an error and exits with status 1.
bool HasDisplay(int argc, char** argv) {
    if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    }
    return false;
}

}  // namespace rastel::app
