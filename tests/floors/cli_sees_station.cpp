// Builds: the control, a face sees the station it stands on.
#include "station/station.h"
