// Must not build: the picture (floor 2) sees nothing of the tuning above it.
#include "tuning/tuning_core.h"
