// Must not build: room tuning sees no header of app.
#include "app/tform1.h"
