// Must not build: a face opens no sockets; the station starts the remote control.
#include "remote_server/remote_server.h"
