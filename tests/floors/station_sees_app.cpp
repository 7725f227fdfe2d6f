// Must not build: the station knows no window.
#include "app/tform1.h"
