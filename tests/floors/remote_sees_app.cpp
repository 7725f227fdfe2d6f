// Must not build: room remote sees no header of app.
#include "app/tform1.h"
