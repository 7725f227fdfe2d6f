// Must not build: room common sees no header of bus.
#include "bus/bus.h"
