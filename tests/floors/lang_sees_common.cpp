// Must not build: room lang sees no header of common.
#include "common/sys.h"
