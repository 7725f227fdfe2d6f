// Must not build: room tuner sees no header of tuning.
#include "tuning/view.h"
