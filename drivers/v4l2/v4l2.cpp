// The bus driver that reaches the tuner through the kernel's video interface
// (V4L2), beside the kernel's own tuner driver.
#include <rastel/i2c_request.h>

#include "v4l2/v4l2_bus.h"

namespace {
// Lives as long as the library is loaded; its destructor closes the device
// when the program unloads the driver.
rastel::v4l2::V4l2Bus& Bus() {
    static rastel::v4l2::V4l2Bus bus(rastel::v4l2::RealSysCalls(), rastel::v4l2::LoadSettings());
    return bus;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) void I2CAccess(TI2CRequest* request) {
    if (request) Bus().Access(*request);
}
