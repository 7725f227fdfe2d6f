// Builds: a room sees the rooms it links (the control for the probes beside it).
#include "tuner/tuner.h"
