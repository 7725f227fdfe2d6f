// Must not build: a driver part sees no room of the program, only the
// tuner table beside the record header.
#include "tuner/tuner_types.h"
