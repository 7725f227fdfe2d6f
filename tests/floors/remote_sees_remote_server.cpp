// Must not build: remote protocol sees no header of the server above it.
#include "remote_server/remote_server.h"
