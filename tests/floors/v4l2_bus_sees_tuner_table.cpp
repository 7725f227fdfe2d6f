// Builds: the V4L2 bridge decodes by the tuner table.
#include "tuner_table/tuner_table.h"
