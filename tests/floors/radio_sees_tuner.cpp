// Must not build: the radio node (floor 2) sees nothing of the tuner above it.
#include "tuner/tuner.h"
