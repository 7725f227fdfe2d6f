// Must not build: a face reads no INI key; the station reads the file once.
#include "config/config_file.h"
