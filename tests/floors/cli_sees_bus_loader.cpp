// Must not build: a face loads no driver; the station does.
#include "bus/i2cdll32.h"
