// Must not build: room bus sees no header of tuner.
#include "tuner/tuner.h"
