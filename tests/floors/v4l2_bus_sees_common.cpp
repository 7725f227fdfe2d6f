// Must not build: a driver sees the record header and the INI lookup, no room of the program.
#include "common/format_freq.h"
