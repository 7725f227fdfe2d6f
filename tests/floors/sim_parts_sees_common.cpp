// Must not build: room sim_parts sees no header of common.
#include "common/format_freq.h"
