// Must not build: RDS (floor 2) sees nothing of the tuner above it.
#include "tuner/tuner.h"
