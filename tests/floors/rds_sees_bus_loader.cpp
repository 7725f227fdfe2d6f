// Must not build: RDS sees the bus's interface, never its driver loader.
#include "bus/i2cdll32.h"
