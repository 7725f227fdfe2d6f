// Must not build: room tuning sees no header of remote, the floor above it.
#include "remote/rigctl_session.h"
