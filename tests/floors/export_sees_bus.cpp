// Must not build: room export sees no header of bus.
#include "bus/bus.h"
