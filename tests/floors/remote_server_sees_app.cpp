// Must not build: the remote server sees no header of the window.
#include "app/tform1.h"
