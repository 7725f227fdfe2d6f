// Must not build: the sound room knows no tuner; the station mutes it around a tune.
#include "tuning/tuning_core.h"
