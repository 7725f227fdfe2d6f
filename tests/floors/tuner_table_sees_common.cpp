// Must not build: the tuner table needs nothing, not even the bottom room.
#include "common/format_freq.h"
