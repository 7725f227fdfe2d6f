/*
 * Opens a device node for reading and writing. If that fails, it sorts errno into missing, denied
 * or other and says a line the user can act on.
 */
#include "sys/open_device.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace rastel::driver {

int OpenDevice(const SysCalls& sys, const std::string& path, const OpenAdvice& advice, SayOnce& say) {
    const int fd = sys.open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) return fd;
    // errno is saved first, because building the message strings could overwrite it before they
    // are compared.
    const int err = errno;
    if (err == ENOENT || err == ENODEV || err == ENXIO) {
        say("missing", path + " does not exist; " + advice.missing);
    } else if (err == EACCES || err == EPERM) {
        say("denied", "permission denied on " + path + "; " + advice.denied);
    } else {
        say("open", "cannot open " + path + ": " + std::strerror(err));
    }
    return -1;
}

}  // namespace rastel::driver
